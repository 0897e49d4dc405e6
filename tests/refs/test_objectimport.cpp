/*
 * Tests for importing the objects dictionary from a binary file. Helper functions build the file
 * in memory: a fixed 7-byte header, a directory of 8-byte blocks, 58-byte records, and an optional
 * end mark. The parse test checks which files objectimport::parse accepts and why it refuses the
 * others. The fixture seeds AVOBJ with four committed rows. Its committed() reads them back
 * through a second connection, so a refused or failed import must show up as the dictionary
 * unchanged there. The last tests drive the same import and the code filter through TfmLsObj,
 * replacing its file dialog with chooseFile.
 */
#include "framework/querymodel.h"
#include "framework/routines.h"
#include "platform/database.h"
#include "platform/dberror.h"
#include "platform/query.h"
#include "refs/objectimport.h"
#include "refs/ui/objectlist.h"
#include "support/frameworkfixture.h"
#include "support/modal.h"

#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

using testsupport::onNextModal;

namespace {

struct Obj {
  int key;
  int code4;
  QString name;
};

QByteArray header() {
  // The explicit length keeps exactly these seven bytes.
  return QByteArray("SOB\x01\x02\x03\x04", 7);
}

// Blocks of 8 bytes, the last ending in FF FF.
QByteArray directory(int blocks) {
  QByteArray d;
  for (int i = 1; i < blocks; ++i) d += QByteArray(8, '\x11');
  // directory(1) is the terminating block alone.
  d += QByteArray(6, '\x22') + QByteArray(2, '\xFF');
  return d;
}

QByteArray record(const Obj& o) {
  // Layout: key big-endian in bytes 0–1, fixed codes 1, 2, 3 in bytes 2–4, code4 big-endian in
  // bytes 5–6, code 5 in byte 7, and the OEM-encoded name from byte 8. The zero fill left after
  // the name is where parsing cuts it.
  QByteArray r(58, '\0');
  r[0] = char(o.key >> 8);
  r[1] = char(o.key & 0xFF);
  r[2] = 1;
  r[3] = 2;
  r[4] = 3;
  r[5] = char(o.code4 >> 8);
  r[6] = char(o.code4 & 0xFF);
  r[7] = 5;
  const QByteArray name = TextToOem(o.name);
  r.replace(8, name.size(), name);
  return r;
}

QByteArray records(const QList<Obj>& objects) {
  QByteArray out;
  for (const Obj& o : objects) out += record(o);
  return out;
}

QByteArray endOfRecords() {
  // FF FF in the key position, padded to a full 58-byte record.
  return QByteArray(2, '\xFF') + QByteArray(56, '\0');
}

const QList<Obj> kThree = {{15, 0x1234, "Жилой дом поз. 12"},
                           {300, 7, "Школа на 550 мест"},
                           {701, 0, QString(50, QChar(0x0416))}};  // a name of all 50 bytes

// Each case gives the problem parse should report and how many records it keeps. Every refused
// file keeps none.
TEST(ObjectFile, ReadsAndChecksTheWholeFile) {
  using objectimport::Problem;
  struct Case {
    const char* what;
    QByteArray bytes;
    Problem problem;
    int count;
  };
  const QByteArray good = header() + directory(3) + records(kThree);
  // Data after an end mark is ignored, and a file may also end right after its last record. Two FF
  // bytes alone are enough to end the records. A record key of 0 is refused, as is a key seen
  // twice.
  const Case cases[] = {
      {"records and their end", good + endOfRecords() + "trailing", Problem::None, 3},
      {"records up to the end of the file", good, Problem::None, 3},
      {"a directory without records", header() + directory(1), Problem::NoObjects, 0},
      {"an end mark at once", header() + directory(1) + endOfRecords(), Problem::NoObjects, 0},
      {"a record with key 0", header() + directory(1) + records({kThree[0], {0, 1, "Ноль"}}),
       Problem::ZeroKey, 0},
      {"one key twice", header() + directory(1) + records({kThree[1], kThree[0], kThree[1]}),
       Problem::DuplicateKey, 0},
      {"an end mark cut short", good + QByteArray(2, '\xFF'), Problem::None, 3},
      {"empty", QByteArray(), Problem::NotObjectFile, 0},
      {"shorter than the header", QByteArray("SOB\x01", 4), Problem::NotObjectFile, 0},
      {"another header", QByteArray("PK\x03\x04\x14\x00\x00", 7) + directory(1) + records(kThree),
       Problem::NotObjectFile, 0},
      {"a directory without its end", header() + QByteArray(8 * 4, '\x11'), Problem::Truncated, 0},
      {"a directory cut inside a block", header() + QByteArray(5, '\x11'), Problem::Truncated, 0},
      {"a record cut short", good.left(good.size() - 20), Problem::Truncated, 0},
  };
  for (const Case& c : cases) {
    const objectimport::Parsed p = objectimport::parse(c.bytes);
    EXPECT_EQ(p.problem, c.problem) << c.what;
    EXPECT_EQ(p.records.size(), c.count) << c.what;
  }

  const objectimport::Parsed p = objectimport::parse(good);
  ASSERT_EQ(p.records.size(), 3);
  EXPECT_EQ(p.records[0].key, 15);
  EXPECT_EQ(p.records[0].code4, 0x1234);              // big-endian
  EXPECT_EQ(p.records[0].name, "Жилой дом поз. 12");  // cut at the first zero byte
  EXPECT_EQ(
      QList<int>({p.records[0].code1, p.records[0].code2, p.records[0].code3, p.records[0].code5}),
      QList<int>({1, 2, 3, 5}));
  EXPECT_EQ(p.records[1].key, 300);
  EXPECT_EQ(p.records[2].name, kThree[2].name);
}

// Seeds AVOBJ with keys 0, 7, 15 and 150 and commits them, so every test starts from the same
// dictionary.
class ObjectImportTest : public testsupport::FrameworkFixture {
 protected:
  ObjectImportTest() {
    db::Query q(base_.db());
    q.setSql("insert into AVOBJ (AVOBJ, NAME) values (:K, :N)");
    for (const auto& [key, name] : {std::pair{0, "Hет данных"}, std::pair{7, "Старый объект"},
                                    std::pair{15, "Котельная"}, std::pair{150, "Гараж"}}) {
      q.param("K").setInt(key);
      q.param("N").setString(QString::fromUtf8(name));
      q.exec();
    }
    base_.tr().commit();
  }

  // Repeated names overwrite the same file in dir_, which the loops rely on.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }

  // The dictionary as another workstation sees it: only what was committed.
  QStringList committed() {
    auto other = base_.connectAgain();
    db::Transaction tr(*other);
    db::Query q(*other, &tr);
    q.setSql("select AVOBJ, NAME from AVOBJ order by AVOBJ");
    q.open();
    QStringList rows;
    for (; !q.eof(); q.next()) rows << q["AVOBJ"].asString() + " " + q["NAME"].asString();
    return rows;
  }
  // Reads the next key the dictionary would hand out for an object added by hand.
  qint64 nextKey() {
    db::Transaction tr(base_.db());
    db::Query q(base_.db(), &tr);
    q.setSql("select OUT_ID from GET_AVOBJ_ID");
    q.open();
    return q.field(0).asInt();
  }
};

const QStringList kBefore = {"0 Hет данных", "7 Старый объект", "15 Котельная", "150 Гараж"};

// A good import replaces the whole dictionary except row 0. Keys 7 and 150 go, 15 is renamed, 300
// and 701 are added, and all of it is committed.
TEST_F(ObjectImportTest, AGoodFileReplacesTheDictionaryAndIsCommitted) {
  const QString path = write("grz.bin", header() + directory(2) + records(kThree) + endOfRecords());
  const objectimport::Result r = objectimport::importFile(base_.db(), trList_, path);
  EXPECT_TRUE(r.imported);
  EXPECT_EQ(r.count, 3);
  EXPECT_TRUE(r.refusal.isEmpty());
  EXPECT_EQ(committed(), QStringList({"0 Hет данных", "15 Жилой дом поз. 12",
                                      "300 Школа на 550 мест", "701 " + kThree[2].name}));
  // Objects added by hand afterwards take keys past the imported ones.
  EXPECT_GT(nextKey(), 701);
}

TEST_F(ObjectImportTest, ABadFileLeavesTheDictionaryAsItWas) {
  struct Case {
    const char* what;
    QByteArray bytes;
    QString refusal;
  };
  const QString foreign = "Возможно это не справочник объектов!";
  const QString cut = "Файл справочника объектов неполон. Справочник не изменен.";
  const QByteArray good = header() + directory(2) + records(kThree);
  // The FF FF case ends the records right after the directory, so the three records after it never
  // count. The duplicate and key 0 refusals name the record number and its object. The key 0
  // refusal also quotes the name stored in row 0.
  const Case cases[] = {
      {"empty", QByteArray(), foreign},
      {"foreign", QByteArray("MZ\x90\x00\x03\x00\x00\x00", 8) + good, foreign},
      {"truncated record", good.left(good.size() - 1), cut},
      {"truncated directory", header() + QByteArray(12, '\x11'), cut},
      {"two objects with one key", header() + directory(1) + records({kThree[0], kThree[0]}),
       "Запись 2 файла (\"Жилой дом поз. 12\") имеет код 15, который уже встречался в файле. "
       "Справочник не изменен."},
      {"no objects", header() + directory(3),
       "В файле нет ни одного объекта. Справочник не изменен."},
      {"first key FF FF", header() + directory(1) + endOfRecords() + records(kThree),
       "В файле нет ни одного объекта. Справочник не изменен."},
      {"key 0", header() + directory(1) + records({kThree[0], {0, 1, "Котлован"}}),
       "Запись 2 файла (\"Котлован\") имеет код 0, а код 0 принадлежит строке \"Hет данных\". "
       "Справочник не изменен."},
  };
  for (const Case& c : cases) {
    const QString path = write("bad.bin", c.bytes);
    const objectimport::Result r = objectimport::importFile(base_.db(), trList_, path);
    EXPECT_FALSE(r.imported) << c.what;
    EXPECT_EQ(r.refusal, c.refusal) << c.what;
    EXPECT_EQ(committed(), kBefore) << c.what;
  }
  EXPECT_EQ(objectimport::refusalCaption(), "Загрузка невозможна");
}

// Runs the list's import action with each set of rights and file choice, checking the messages and
// whether the file was asked for.
TEST_F(ObjectImportTest, TheListLoadsFromTheChosenFileWithTheRightToChangeIt) {
  const QString good = write("grz.bin", header() + directory(1) + records(kThree));
  const QString bad = write("bad.bin", QByteArray("SO"));
  struct Case {
    int rights;
    QString file;
    QStringList messages;
    int rows;  // listed afterwards
  };
  // The list leaves out key 0, so it shows 3 rows both before (7, 15, 150) and after a good import
  // (15, 300, 701). The first NAME is what tells these apart.
  const Case cases[] = {
      {rights::kView, good, {"Нет доступа к выполнению операции."}, 3},
      {rights::kAll, QString(), {}, 3},  // no file chosen
      {rights::kAll, bad, {"Возможно это не справочник объектов!"}, 3},
      {rights::kAll, good, {}, 3},
  };
  for (const Case& c : cases) {
    TfmLsObj w(ctx_);
    bool asked = false;
    // Replaces the file dialog. An empty path stands for no file chosen, which gives no message.
    w.chooseFile = [&](QWidget*) {
      asked = true;
      return c.file;
    };
    int rows = -1;
    QString first;
    messages_.messages.clear();
    // Execute shows the window modally, so the import runs inside this handler, which then rejects
    // the window to end Execute.
    onNextModal([&](QWidget*) {
      w.importAction_->trigger();
      rows = w.grid()->queryModel()->rowCount();
      first = w.currentValue("NAME").toString();
      w.reject();
    });
    w.Execute(0, c.rights, false);
    EXPECT_EQ(messages_.texts(), c.messages) << c.rights << c.file.toStdString();
    EXPECT_EQ(asked, c.rights == rights::kAll);
    EXPECT_EQ(rows, c.rows);
    if (!c.messages.isEmpty() && c.rights == rights::kAll) {
      EXPECT_EQ(messages_.messages[0].caption, "Загрузка невозможна");
      EXPECT_EQ(first, "Старый объект");
    }
  }
  // Row 1 of the committed dictionary shows that the last case's import took effect.
  EXPECT_EQ(committed().value(1), "15 Жилой дом поз. 12");
}

// A row another workstation is changing stops the import: the person reads why in Russian, not
// the engine's words, and the dictionary stays as it was.
TEST_F(ObjectImportTest, AnImportMetByAnotherWorkstationsChangeSaysWhyInRussian) {
  const QString good = write("grz.bin", header() + directory(1) + records(kThree));
  // The second connection keeps row 7 changed and uncommitted until Execute returns, so the import
  // meets the lock.
  auto other = base_.connectAgain();
  db::Transaction theirs(*other);
  db::Query change(*other, &theirs);
  change.setSql("update AVOBJ set NAME = 'Склад' where AVOBJ = 7");
  change.exec();
  TfmLsObj w(ctx_);
  w.chooseFile = [&](QWidget*) { return good; };
  messages_.messages.clear();
  onNextModal([&](QWidget*) {
    w.importAction_->trigger();
    w.reject();
  });
  w.Execute(0, rights::kAll, false);
  theirs.rollback();
  EXPECT_EQ(messages_.texts(),
            QStringList{"Ошибка обработки данных.\n" + db::describe(db::ErrorKind::LockConflict)});
  EXPECT_EQ(committed(), kBefore);
}

// Runs the code filter with several typed texts and checks which keys remain, whether the filter
// is on, and the message shown.
TEST_F(ObjectImportTest, TheFilterTakesACodeOrRefusesTheText) {
  struct Case {
    QString typed;
    bool on;
    QList<int> keys;
    QString message;
  };
  const QString notNumber = "Код объекта должен быть целым числом.";
  // Spaces around a number are ignored, and a code with no object turns the filter on with no
  // rows. Any text that is not a whole integer is refused: the filter stays off and the full list
  // remains.
  const Case cases[] = {
      {"15", true, {15}, {}},
      {" 150 ", true, {150}, {}},
      {"16", true, {}, {}},
      {"abc", false, {7, 15, 150}, notNumber},
      {"15 or 1=1", false, {7, 15, 150}, notNumber},
  };
  for (const Case& c : cases) {
    TfmLsObj w(ctx_);
    QList<int> keys;
    bool on = false;
    // Starts as true so cases where the filter never turns on pass the check.
    bool offAgain = true;
    messages_.messages.clear();
    onNextModal([&](QWidget*) {
      // Registered inside the window's handler so it answers the prompt that the filter action
      // opens next.
      onNextModal([&](QWidget* dialog) {
        dialog->findChild<QLineEdit*>()->setText(c.typed);
        static_cast<QDialog*>(dialog)->accept();
      });
      w.filterAction_->trigger();
      on = w.codeFilterOn() && w.filterAction_->isChecked();
      QueryModel* m = w.grid()->queryModel();
      for (int row = 0; row < m->rowCount(); ++row) keys << m->value(row, "AVOBJ").toInt();
      if (on) {
        w.filterAction_->trigger();  // off: the whole list again
        offAgain = !w.codeFilterOn() && w.grid()->queryModel()->rowCount() == 3;
      }
      w.reject();
    });
    w.Execute(0, rights::kAll, false);
    EXPECT_EQ(on, c.on) << c.typed.toStdString();
    EXPECT_EQ(keys, c.keys) << c.typed.toStdString();
    EXPECT_TRUE(offAgain) << c.typed.toStdString();
    EXPECT_EQ(messages_.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
  }
}

}  // namespace
