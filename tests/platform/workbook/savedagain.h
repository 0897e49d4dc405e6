#pragma once

#include "platform/workbook/workbook.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A workbook written to a file of its own in a temporary folder and read again, as a document
// is saved and opened.
class SavedAgain : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  xlsx::Workbook again(xlsx::Workbook& book) {
    const QString path = dir_.filePath(QStringLiteral("book%1.xlsx").arg(++n_));
    book.saveAs(path);
    return xlsx::Workbook::open(path);
  }
  QTemporaryDir dir_;
  int n_ = 0;
};
