// A database of version 33 brought to 34: the waybill's checks and kinds, the driver's licence,
// the vehicle's kinds, the password hash and the organisation's ОГРН and phone.
#include "db/upgrade/upgrade.h"
#include "platform/query.h"
#include "support/schemadump.h"
#include "support/testdatabase.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::TestDatabase;

namespace {

const std::pair<const char*, const char*> kNewColumns[] = {
    {"AVROADLIST", "MEDPRE"},    {"AVROADLIST", "MEDPRERES"},  {"AVROADLIST", "MEDPRENAME"},
    {"AVROADLIST", "MEDPOST"},   {"AVROADLIST", "MEDPOSTRES"}, {"AVROADLIST", "MEDPOSTNAME"},
    {"AVROADLIST", "TECHCHECK"}, {"AVROADLIST", "TECHNAME"},   {"AVROADLIST", "LICSERIES"},
    {"AVROADLIST", "LICNUMBER"}, {"AVROADLIST", "LICDATE"},    {"AVROADLIST", "COMMKIND"},
    {"AVROADLIST", "CARRKIND"},  {"AVROADLIST", "KMCHANGE"},   {"AVDRIVER", "LICSERIES"},
    {"AVDRIVER", "LICNUMBER"},   {"AVDRIVER", "LICDATE"},      {"AVCAR", "COMMKIND"},
    {"AVCAR", "CARRKIND"},       {"USERS", "PASSHASH"},
};

// The structure and the rows a new database must match, as one text.
QString everything(TestDatabase& base) {
  return testsupport::schemaDump(base.db()) + QStringLiteral("---- rows\n") +
         testsupport::dataDump(base.db());
}

// A new database taken back to version 33: without the columns and constants 34 brings.
void makeVersion33(TestDatabase& base) {
  for (const auto& [table, column] : kNewColumns)
    base.exec(QStringLiteral("alter table %1 drop %2").arg(table, column));
  base.exec("delete from SPCONST where IDCONST in ('OGRN', 'ORGPHONE')");
  base.exec("update SPCONST set CNST = '33' where IDCONST = 'BASEVER'");
}

TEST(Step34, AVersion33DatabaseEndsAsANewOne) {
  QTemporaryDir reports;
  TestDatabase fresh;
  TestDatabase base(TestDatabase::Version0);
  const QString expected = everything(fresh);
  ASSERT_TRUE(expected.contains("MEDPRE"));
  ASSERT_TRUE(expected.contains("ORGPHONE"));

  // The delivered database brought to 33 by the steps before this one.
  ASSERT_EQ(upgrade::run(base.db(), {}, reports.path(), {33, 0}).to, (upgrade::Version{33, 0}));
  ASSERT_FALSE(everything(base).contains("ORGPHONE"));

  const upgrade::Result r = upgrade::run(base.db(), {}, reports.path());
  EXPECT_EQ(r.outcome, upgrade::Outcome::Upgraded);
  EXPECT_EQ(r.from, (upgrade::Version{33, 0}));
  EXPECT_EQ(r.to, (upgrade::Version{34, 0}));
  EXPECT_EQ(upgrade::readVersion(base.db()), (upgrade::Version{34, 0}));
  EXPECT_EQ(testsupport::dumpDifference(expected, everything(base)).toStdString(), "");

  // Interrupted after its work and run again (the version not yet recorded): nothing fails,
  // nothing changes, and a value typed meanwhile is kept.
  base.exec("update SPCONST set CNST = '1027700132195' where IDCONST = 'OGRN'");
  base.exec("update SPCONST set CNST = '33' where IDCONST = 'BASEVER'");
  EXPECT_EQ(upgrade::run(base.db(), {}, reports.path()).to, (upgrade::Version{34, 0}));
  EXPECT_EQ(base.rows("select CNST from SPCONST where IDCONST = 'OGRN'"),
            QStringList{"1027700132195"});
  base.exec("update SPCONST set CNST = '' where IDCONST = 'OGRN'");
  EXPECT_EQ(testsupport::dumpDifference(expected, everything(base)).toStdString(), "");
}

// The licence number a driver's card kept becomes the licence's series and number; a licence
// already filled in is not touched when the step runs again.
TEST(Step34, TheDriversLicenceComesFromTheCertificateNumber) {
  TestDatabase base;
  makeVersion33(base);
  const struct {
    int driver;
    const char* certificate;  // nullptr: null
    const char* series;
    const char* number;
  } cases[] = {
      {1, "9912345678", "99 12", "345678"},       // a licence of today's form: 4 + 6 digits
      {2, "77АВ123456", "<null>", "77АВ123456"},  // an older form: kept whole
      {3, " 12345", "<null>", "12345"},          {4, "", "<null>", "<null>"},
      {5, nullptr, "<null>", "<null>"},
  };
  for (const auto& c : cases)
    base.exec(QStringLiteral("insert into AVDRIVER (DRIVER, SUBDIV, INITIALS, SERTIFICATE) "
                             "values (%1, 0, 'Водитель %1', %2)")
                  .arg(c.driver)
                  .arg(c.certificate ? QStringLiteral("'%1'").arg(QString::fromUtf8(c.certificate))
                                     : QStringLiteral("null")));
  upgrade::run(base.db());
  const QString read =
      QStringLiteral("select LICSERIES, LICNUMBER, SERTIFICATE from AVDRIVER where DRIVER = %1");
  for (const auto& c : cases) {
    const QString certificate =
        c.certificate ? QString::fromUtf8(c.certificate).trimmed() : QStringLiteral("<null>");
    EXPECT_EQ(base.rows(read.arg(c.driver)),
              QStringList{
                  QStringLiteral("%1|%2|%3")
                      .arg(QString::fromUtf8(c.series), QString::fromUtf8(c.number), certificate)})
        << c.driver;
  }

  base.exec("update AVDRIVER set LICSERIES = '9913', LICNUMBER = '000111' where DRIVER = 1");
  base.exec("update SPCONST set CNST = '33' where IDCONST = 'BASEVER'");
  upgrade::run(base.db());
  EXPECT_EQ(base.rows(read.arg(1)), QStringList{"9913|000111|9912345678"});
}

}  // namespace
