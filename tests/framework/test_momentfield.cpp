/*
 * Tests field bindings on an EditRecord loaded from a one-row query, plus the tab behaviour of
 * EditorPages. The MomentBox fixture selects a timestamp and a text literal from RDB$DATABASE and
 * loads them into record_. It then binds MOMENT to a MomentField, which has a date box and a time
 * box, and binds RES to an editable combo box. apply joins the two boxes back into one value or
 * refuses with a message. The last test shows and hides the tabs to check where a record page sits
 * and how Esc and the line tabs treat it.
 */
#include "framework/editrecord.h"
#include "framework/ui/datefield.h"
#include "framework/ui/editorpages.h"
#include "framework/ui/fieldbinding.h"
#include "framework/ui/momentfield.h"
#include "support/frameworkfixture.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A record of one timestamp and one text column, each in its box.
class MomentBox : public testsupport::FrameworkFixture {
 protected:
  // Both arguments go into the SQL as they are. "null" gives a NULL column, and a string must
  // bring its own quotes, as in "'допущен'". Each call reloads record_ and builds new bindings.
  void open(const char* stamp, const char* text = "null") {
    db::Query q(base_.db(), &base_.tr());
    q.setSql(QStringLiteral("select cast(%1 as timestamp) as MOMENT, cast(%2 as varchar(100)) as "
                            "RES from RDB$DATABASE")
                 .arg(QString::fromLatin1(stamp), QString::fromUtf8(text)));
    q.open();
    record_.load(q);
    moment_ = std::make_unique<FieldBinding>(
        ctx_, FieldSpec::of(FieldSpec::Moment, QStringLiteral("MOMENT"), QStringLiteral("Осмотр")),
        record_, &parent_);
    combo_ = new QComboBox(&parent_);
    combo_->setEditable(true);
    combo_->addItems({QStringLiteral("допущен"), QStringLiteral("не допущен")});
    text_ = std::make_unique<FieldBinding>(ctx_, FieldSpec::text(QStringLiteral("RES"), {}),
                                           record_, &parent_, combo_);
    moment_->show();
    text_->show();
  }
  MomentField* box() const { return static_cast<MomentField*>(moment_->widget()); }
  QDateTime stored() const { return record_.value(QStringLiteral("MOMENT")).toDateTime(); }

  QWidget parent_;
  EditRecord record_;
  std::unique_ptr<FieldBinding> moment_;
  std::unique_ptr<FieldBinding> text_;
  QComboBox* combo_ = nullptr;
};

TEST_F(MomentBox, DateAndTimeTypedSideBySideMakeOneMoment) {
  const QDateTime morning(QDate(2026, 12, 1), QTime(7, 45));
  const struct {
    const char* stored;
    const char* shownDate;
    const char* shownTime;
    const char* date;
    const char* time;
    QDateTime after;   // invalid: null
    const char* said;  // the refusal, or empty
  } cases[] = {
      {"'01.12.2026 07:45'", "01.12.2026", "07:45", "01.12.2026", "07:45", morning, ""},
      {"'01.12.2026 07:45'", "01.12.2026", "07:45", "02.12.2026", "07:45",
       QDateTime(QDate(2026, 12, 2), QTime(7, 45)), ""},
      {"null", "", "", "01.12.2026", "7:45", morning, ""},
      {"null", "", "", "01.12.2026", "0745", morning, ""},
      {"null", "", "", "01.12.2026", "7.45", morning, ""},
      {"null", "", "", "01.12.2026", "", QDateTime(QDate(2026, 12, 1), QTime(0, 0)), ""},
      {"'01.12.2026 07:45'", "01.12.2026", "07:45", "", "", {}, ""},
      {"'01.12.2026 07:45'", "01.12.2026", "07:45", "01.12.2026", "25:10", morning,
       "«Осмотр»: \"25:10\" не является временем (чч:мм)."},
      {"null", "", "", "", "07:45", {}, "«Осмотр»: время 07:45 без даты: укажите дату."},
  };
  // The time is accepted as "7:45", "0745" or "7.45". A date with an empty time gives midnight,
  // and both boxes empty store NULL. "25:10" and a time without a date are refused: apply returns
  // false and the stored value stays as it was.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " / " + c.date + " " + c.time);
    messages_.messages.clear();
    open(c.stored);
    EXPECT_EQ(box()->dateField()->text(), QString::fromLatin1(c.shownDate));
    EXPECT_EQ(box()->timeEdit()->text(), QString::fromLatin1(c.shownTime));
    box()->dateField()->setText(QString::fromLatin1(c.date));
    box()->timeEdit()->setText(QString::fromLatin1(c.time));
    // An empty said marks a case that must be accepted.
    const bool refused = *c.said != 0;
    EXPECT_EQ(moment_->apply(), !refused);
    EXPECT_EQ(messages_.texts(), refused ? QStringList{QString::fromUtf8(c.said)} : QStringList{});
    // An invalid after stands for NULL, so the column's null state is checked as well.
    EXPECT_EQ(stored(), c.after);
    EXPECT_EQ(record_.value(QStringLiteral("MOMENT")).isNull(), !c.after.isValid());
  }
}

TEST_F(MomentBox, AnEditableListHoldsTheTextTypedOrPicked) {
  open("null", "'допущен'");
  EXPECT_EQ(combo_->currentText(), QStringLiteral("допущен"));
  EXPECT_EQ(combo_->currentIndex(), 0);
  combo_->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, so the signal a user's pick sends is raised here by
  // hand. The binding writes the picked text at once, without apply.
  combo_->activated(1);
  EXPECT_EQ(record_.value(QStringLiteral("RES")).toString(), QStringLiteral("не допущен"));
  combo_->setEditText(QStringLiteral("допущен с ограничениями"));
  EXPECT_TRUE(text_->apply());
  EXPECT_EQ(record_.value(QStringLiteral("RES")).toString(),
            QStringLiteral("допущен с ограничениями"));
  // Cleared text is stored by apply and read back as an empty string.
  combo_->setEditText(QString());
  EXPECT_TRUE(text_->apply());
  EXPECT_EQ(record_.text(QStringLiteral("RES")), QString());
}

// The record's other pages show with the face while the line tabs are hidden, next to the face
// in the tab bar, and count as the face: Esc on them does not go back first.
TEST(EditorPagesOfTheRecord, ShowWhileTheLinesAreHidden) {
  QTabWidget tabs;
  EditorPages pages(&tabs);
  pages.addFace(new QWidget, QStringLiteral("Лицевая сторона"), {});
  pages.addLines(new QWidget, QStringLiteral("Заправки"), {});
  const int checks = pages.addRecordPage(new QWidget, QStringLiteral("Осмотры"), {});
  // Laid out with every tab, then hidden as a window is between two records.
  tabs.show();
  tabs.hide();
  pages.setLinesHidden(true);
  tabs.show();
  EXPECT_FALSE(tabs.isTabVisible(1));
  EXPECT_TRUE(tabs.isTabVisible(checks));
  // The record page sits directly after the face in the tab bar, with no gap where the hidden line
  // tab was.
  EXPECT_EQ(tabs.tabBar()->tabRect(checks).left(), tabs.tabBar()->tabRect(0).right() + 1);
  tabs.setCurrentIndex(checks);
  EXPECT_TRUE(pages.onFace());
  EXPECT_FALSE(pages.backToFace());
  EXPECT_EQ(tabs.currentIndex(), checks);
  pages.setLinesHidden(false);
  EXPECT_TRUE(tabs.isTabVisible(1));
  tabs.setCurrentIndex(1);
  EXPECT_FALSE(pages.onFace());
  // Hiding the lines while one of them is current moves the current tab to the face, index 0.
  pages.setLinesHidden(true);
  EXPECT_EQ(tabs.currentIndex(), 0);
}

}  // namespace
