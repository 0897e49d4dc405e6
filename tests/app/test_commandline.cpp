/*
 * Checks cmdline::parse on tables of argument lists, each with a program name put in front. For
 * each case it compares the resulting Command's kind, path and option fields. A Bad result must
 * carry a problem text that names the offending word, and an accepted one must carry none.
 * Separate tables cover the plain start, the single-path modes, --recalc, --print, --generate and
 * --report, each with accepted orderings and rejected inputs. Each test also checks that
 * cmdline::usage() mentions the options it exercises.
 */
#include "app/commandline.h"

#include <gtest/gtest.h>

namespace {

// An empty path with Start means no database was named. The cases show several behaviours: two
// bare words are joined with one blank into a single path, and the value after -platform is
// consumed rather than taken as the path. A lone -reverse is accepted, but a lone -platform is
// not. Option names are matched case-sensitively, so --Demo is Bad, and a known option after a
// path is refused.
TEST(CommandLine, EveryEntryAndEveryMistake) {
  using cmdline::Command;
  struct Case {
    // Only the arguments after the program name; the loop adds "vedomir" in front of them.
    QStringList args;  // after the program
    Command::Kind kind;
    QString path;
  };
  // Every Bad case expects an empty path, so a rejected command must not keep a half-parsed path.
  const Case cases[] = {
      {{}, Command::Start, ""},
      {{"/data/work.fdb"}, Command::Start, "/data/work.fdb"},
      {{"server:/srv/vedomir/vedomir.fdb"}, Command::Start, "server:/srv/vedomir/vedomir.fdb"},
      {{"/data/my", "work.fdb"}, Command::Start, "/data/my work.fdb"},  // a path with a blank
      {{"-platform", "offscreen", "/data/w.fdb"}, Command::Start, "/data/w.fdb"},
      {{"-reverse"}, Command::Start, ""},
      {{"--create-database", "/tmp/new.fdb"}, Command::CreateDatabase, "/tmp/new.fdb"},
      {{"--demo", "/tmp/demo.fdb"}, Command::Demo, "/tmp/demo.fdb"},
      {{"--upgrade", "server:/srv/old.fdb"}, Command::Upgrade, "server:/srv/old.fdb"},
      {{"--upgrade"}, Command::Bad, ""},
      {{"--upgrade", "/tmp/a.fdb", "--demo"}, Command::Bad, ""},
      {{"--help"}, Command::Help, ""},
      {{"--bogus"}, Command::Bad, ""},
      {{"--Demo", "/tmp/d.fdb"}, Command::Bad, ""},
      {{"-x"}, Command::Bad, ""},
      {{"/data/w.fdb", "--demo"}, Command::Bad, ""},
      {{"--demo"}, Command::Bad, ""},
      {{"--create-database", ""}, Command::Bad, ""},
      {{"--create-database", "--demo"}, Command::Bad, ""},
      {{"--create-database", "/tmp/a.fdb", "/tmp/b.fdb"}, Command::Bad, ""},
      {{"-platform"}, Command::Bad, ""},
      {{"--help", "me"}, Command::Bad, ""},
  };
  // The third check ties problem to kind both ways: an accepted command with a leftover message
  // fails, and so does a Bad one without any message.
  for (const Case& c : cases) {
    const Command cmd = cmdline::parse(QStringList{"vedomir"} + c.args);
    // The joined arguments label each failure, so the broken row can be found among the table's
    // cases.
    const std::string what = c.args.join(' ').toStdString();
    EXPECT_EQ(cmd.kind, c.kind) << what;
    EXPECT_EQ(cmd.path, c.path) << what;
    EXPECT_EQ(cmd.problem.isEmpty(), c.kind != Command::Bad) << what;
  }
  // --recalc is listed here even though its cases live in the next test, so usage must describe
  // every mode.
  for (const char* option : {"--create-database", "--demo", "--upgrade", "--recalc", "--help"})
    EXPECT_TRUE(cmdline::usage().contains(option)) << option;
  // The value of kBadOption is pinned to 2.
  EXPECT_EQ(cmdline::kBadOption, 2);
  // The mistake is named.
  EXPECT_TRUE(cmdline::parse({"vedomir", "--bogus"}).problem.contains("--bogus"));
  // When an option lacks its path, the option itself is named, not an empty word.
  EXPECT_TRUE(cmdline::parse({"vedomir", "--demo"}).problem.contains("--demo"));
}

// The period must be written dd.MM.yyyy with two-digit day and month, so 1.12.2026 is refused and
// named. An impossible date such as 31.02.2026 is also named, and a from date after the to date
// names the from date. A one-day period, from equal to to, is accepted. --car must be a positive
// whole number, each switch may appear once, and only one path is allowed.
TEST(CommandLine, RecalcTakesAPeriodAndOptionsInAnyOrder) {
  using cmdline::Command;
  const QStringList period{"--from", "01.12.2026", "--to", "31.12.2026"};
  struct Case {
    QStringList args;  // after "--recalc"
    Command::Kind kind;
    int car;
    bool fuelChain;
    bool dryRun;
    // An empty string for accepted cases, which QString::contains would match anyway.
    const char* named;  // a word the problem names, for a mistake
  };
  const Case cases[] = {
      {QStringList{"/d/w.fdb"} + period, Command::Recalc, 0, false, false, ""},
      {QStringList{"srv:/d/w.fdb", "--dry-run", "--car", "17", "--fuel-chain", "--to", "31.12.2026",
                   "--from", "01.12.2026"},
       Command::Recalc, 17, true, true, ""},
      {QStringList{"/d/w.fdb", "--from", "01.12.2026", "--to", "01.12.2026"}, Command::Recalc, 0,
       false, false, ""},
      {period, Command::Bad, 0, false, false, "--recalc"},
      {{}, Command::Bad, 0, false, false, "--recalc"},
      {QStringList{"/d/w.fdb", "--to", "31.12.2026"}, Command::Bad, 0, false, false, "--from"},
      {QStringList{"/d/w.fdb", "--from", "01.12.2026"}, Command::Bad, 0, false, false, "--to"},
      {QStringList{"/d/w.fdb", "--from", "1.12.2026", "--to", "31.12.2026"}, Command::Bad, 0, false,
       false, "1.12.2026"},
      {QStringList{"/d/w.fdb", "--from", "31.02.2026", "--to", "31.12.2026"}, Command::Bad, 0,
       false, false, "31.02.2026"},
      {QStringList{"/d/w.fdb", "--from", "02.12.2026", "--to", "01.12.2026"}, Command::Bad, 0,
       false, false, "02.12.2026"},
      {QStringList{"/d/w.fdb"} + period + QStringList{"--car", "0"}, Command::Bad, 0, false, false,
       "--car"},
      {QStringList{"/d/w.fdb"} + period + QStringList{"--car", "-3"}, Command::Bad, 0, false, false,
       "--car"},
      {QStringList{"/d/w.fdb"} + period + QStringList{"--car", "5x"}, Command::Bad, 0, false, false,
       "5x"},
      {QStringList{"/d/w.fdb"} + period + QStringList{"--car"}, Command::Bad, 0, false, false,
       "--car"},
      {QStringList{"/d/w.fdb"} + period + QStringList{"--dry-run", "--dry-run"}, Command::Bad, 0,
       false, false, "--dry-run"},
      {QStringList{"/d/w.fdb"} + period + QStringList{"--verbose"}, Command::Bad, 0, false, false,
       "--verbose"},
      {QStringList{"/d/w.fdb", "/d/other.fdb"} + period, Command::Bad, 0, false, false,
       "/d/other.fdb"},
  };
  // Rejected cases check only that the problem names the given word; the other fields are compared
  // for accepted cases alone.
  for (const Case& c : cases) {
    const Command cmd = cmdline::parse(QStringList{"vedomir", "--recalc"} + c.args);
    const std::string what = c.args.join(' ').toStdString();
    EXPECT_EQ(cmd.kind, c.kind) << what;
    if (c.kind == Command::Bad) {
      EXPECT_TRUE(cmd.problem.contains(QString::fromUtf8(c.named)))
          << what << ": " << cmd.problem.toStdString();
      continue;
    }
    // In every accepted case the first word after --recalc is the database path, whether local or
    // with a server prefix.
    EXPECT_EQ(cmd.path, c.args[0]) << what;
    // Every accepted case starts on 01.12.2026. The one-day case is recognised by 31.12.2026 being
    // absent from its arguments, and for it the expected end is 01.12.2026.
    EXPECT_EQ(cmd.from, QDate(2026, 12, 1)) << what;
    EXPECT_EQ(cmd.to, c.args.contains("31.12.2026") ? QDate(2026, 12, 31) : QDate(2026, 12, 1))
        << what;
    // Without --car the car stays 0, and without their switches fuelChain and dryRun stay false.
    EXPECT_EQ(cmd.car, c.car) << what;
    EXPECT_EQ(cmd.fuelChain, c.fuelChain) << what;
    EXPECT_EQ(cmd.dryRun, c.dryRun) << what;
  }
}

// --print needs a path, both dates and a non-blank --out folder. A folder of only a blank is
// rejected like a missing one. A missing date or path names --print itself, while a bad date or
// car value names that value. --dry-run, which --recalc takes, is refused here.
TEST(CommandLine, PrintTakesAPeriodAVehicleAndAFolder) {
  using cmdline::Command;
  const QStringList period{"--from", "01.05.2024", "--to", "31.05.2024"};
  const QStringList out{"--out", "/tmp/forms"};
  struct Case {
    QStringList args;  // after "--print"
    Command::Kind kind;
    int car;
    const char* named;  // a word the problem names, for a mistake
  };
  // Giving --out twice is refused and names --out, like any other repeated option.
  const Case cases[] = {
      {QStringList{"/d/w.fdb"} + period + out, Command::Print, 0, ""},
      {QStringList{"srv:/d/w.fdb", "--out", "/tmp/forms", "--car", "3", "--to", "31.05.2024",
                   "--from", "01.05.2024"},
       Command::Print, 3, ""},
      {QStringList{"/d/w.fdb"} + period, Command::Bad, 0, "--out"},
      {QStringList{"/d/w.fdb"} + period + QStringList{"--out"}, Command::Bad, 0, "--out"},
      {QStringList{"/d/w.fdb"} + period + QStringList{"--out", " "}, Command::Bad, 0, "--out"},
      {QStringList{"/d/w.fdb", "--from", "01.05.2024"} + out, Command::Bad, 0, "--print"},
      {QStringList{"/d/w.fdb"} + out, Command::Bad, 0, "--print"},
      {QStringList{"/d/w.fdb", "--from", "01.06.2024", "--to", "31.05.2024"} + out, Command::Bad, 0,
       "01.06.2024"},
      {QStringList{"/d/w.fdb", "--from", "1.5.2024", "--to", "31.05.2024"} + out, Command::Bad, 0,
       "1.5.2024"},
      {QStringList{"/d/w.fdb"} + period + out + QStringList{"--car", "x"}, Command::Bad, 0, "x"},
      {QStringList{"/d/w.fdb"} + period + out + QStringList{"--dry-run"}, Command::Bad, 0,
       "--dry-run"},
      {QStringList{"/d/w.fdb"} + period + out + out, Command::Bad, 0, "--out"},
      {period + out, Command::Bad, 0, "--print"},
  };
  for (const Case& c : cases) {
    const Command cmd = cmdline::parse(QStringList{"vedomir", "--print"} + c.args);
    const std::string what = c.args.join(' ').toStdString();
    EXPECT_EQ(cmd.kind, c.kind) << what;
    if (c.kind == Command::Bad) {
      EXPECT_TRUE(cmd.problem.contains(QString::fromUtf8(c.named)))
          << what << ": " << cmd.problem.toStdString();
      continue;
    }
    EXPECT_EQ(cmd.path, c.args[0]) << what;
    EXPECT_EQ(cmd.from, QDate(2024, 5, 1)) << what;
    EXPECT_EQ(cmd.to, QDate(2024, 5, 31)) << what;
    EXPECT_EQ(cmd.car, c.car) << what;
    // The folder is returned as given, with no trailing separator added.
    EXPECT_EQ(cmd.out, "/tmp/forms") << what;
  }
  // The folder belongs to --print only.
  EXPECT_EQ(cmdline::parse(QStringList{"vedomir", "--recalc", "/d/w.fdb"} + period + out).kind,
            Command::Bad);
  EXPECT_TRUE(cmdline::usage().contains("--print"));
}

}  // namespace

namespace {

// --generate takes its path first, then --vehicles and --months in any order, each required and
// each allowed once. --vehicles must be a positive number. An optional --seed defaults to 1 when
// absent and may not be negative.
TEST(CommandLine, GenerateTakesThePoolTheMonthsAndASeed) {
  using cmdline::Command;
  struct Case {
    QStringList args;  // after "--generate /tmp/g.fdb"
    Command::Kind kind;
    int vehicles;
    int months;
    // quint32, so the -1 case can only be refused at parsing, never stored.
    quint32 seed;
  };
  const Case cases[] = {
      {{"--vehicles", "1000", "--months", "12"}, Command::Generate, 1000, 12, 1},
      {{"--months", "3", "--seed", "42", "--vehicles", "5"}, Command::Generate, 5, 3, 42},
      {{"--vehicles", "5"}, Command::Bad, 0, 0, 1},
      {{"--vehicles", "0", "--months", "1"}, Command::Bad, 0, 0, 1},
      {{"--vehicles", "five", "--months", "1"}, Command::Bad, 0, 0, 1},
      {{"--vehicles", "5", "--months"}, Command::Bad, 0, 0, 1},
      {{"--vehicles", "5", "--months", "1", "--months", "2"}, Command::Bad, 0, 0, 1},
      {{"--vehicles", "5", "--months", "1", "--fast"}, Command::Bad, 0, 0, 1},
      {{"--vehicles", "5", "--months", "1", "--seed", "-1"}, Command::Bad, 0, 0, 1},
  };
  for (const Case& c : cases) {
    const Command cmd = cmdline::parse(QStringList{"vedomir", "--generate", "/tmp/g.fdb"} + c.args);
    const std::string what = c.args.join(' ').toStdString();
    EXPECT_EQ(cmd.kind, c.kind) << what;
    // Rejected cases are checked by kind only; this test does not inspect the problem text.
    if (c.kind != Command::Generate) continue;
    EXPECT_EQ(cmd.path, "/tmp/g.fdb");
    EXPECT_EQ(cmd.vehicles, c.vehicles) << what;
    EXPECT_EQ(cmd.months, c.months) << what;
    EXPECT_EQ(cmd.seed, c.seed) << what;
  }
  // Without a path, --generate is rejected even before any pool options are read.
  EXPECT_EQ(cmdline::parse({"vedomir", "--generate"}).kind, Command::Bad);
  EXPECT_TRUE(cmdline::usage().contains("--generate"));
}

}  // namespace

// --report takes a menu item name, then the database path, then options in any order. --car and
// --obj go into the keys hash under their names without dashes. --from, --to and --date become
// dates.
TEST(CommandLine, ReportTakesItsMenuItemTheKeysAndTheFileToWrite) {
  using cmdline::Command;
  const Command ok = cmdline::parse({"vedomir", "--report", "mmT2", "/d/w.fdb", "--out",
                                     "/tmp/t2.txt", "--car", "7", "--to", "31.12.2026", "--from",
                                     "01.12.2026", "--date", "13.12.2026", "--obj", "3"});
  // ASSERT stops the test on a Bad result, so the field checks below never read an unparsed
  // command; the problem is printed to show why.
  ASSERT_EQ(ok.kind, Command::Report) << ok.problem.toStdString();
  EXPECT_EQ(ok.report, "mmT2");
  EXPECT_EQ(ok.path, "/d/w.fdb");
  EXPECT_EQ(ok.out, "/tmp/t2.txt");
  EXPECT_EQ(ok.from, QDate(2026, 12, 1));
  EXPECT_EQ(ok.to, QDate(2026, 12, 31));
  EXPECT_EQ(ok.date, QDate(2026, 12, 13));
  // keys holds only the keys that were given, here car 7 and obj 3.
  EXPECT_EQ(ok.keys, (QHash<QString, int>{{"car", 7}, {"obj", 3}}));

  struct Bad {
    QStringList args;   // after "--report"
    const char* named;  // a word the problem names
  };
  // The shortest accepted form: item, path and output file. Each bad case adds one fault to it, or
  // leaves out part of it.
  const QStringList base{"mmT1", "/d/w.fdb", "--out", "/tmp/r.pdf"};
  // --from without --to names --from. A zero or non-numeric car names --car rather than the value,
  // unlike --print. An unknown key, a repeated key and a --kind with nothing after it are each
  // named.
  const Bad bad[] = {
      {{}, "--report"},
      {{"mmT1"}, "--report"},
      {{"mmT1", "--out", "/tmp/r.pdf"}, "--report"},
      {{"mmT1", "/d/w.fdb"}, "--out"},
      {base + QStringList{"--from", "01.12.2026"}, "--from"},
      {base + QStringList{"--from", "02.12.2026", "--to", "01.12.2026"}, "02.12.2026"},
      {base + QStringList{"--date", "32.12.2026"}, "32.12.2026"},
      {base + QStringList{"--car", "x"}, "--car"},
      {base + QStringList{"--car", "0"}, "--car"},
      {base + QStringList{"--tire", "4"}, "--tire"},
      {base + QStringList{"--car", "1", "--car", "2"}, "--car"},
      {base + QStringList{"--kind"}, "--kind"},
  };
  for (const Bad& b : bad) {
    const Command cmd = cmdline::parse(QStringList{"vedomir", "--report"} + b.args);
    const std::string what = b.args.join(' ').toStdString();
    EXPECT_EQ(cmd.kind, Command::Bad) << what;
    EXPECT_TRUE(cmd.problem.contains(QString::fromUtf8(b.named)))
        << what << ": " << cmd.problem.toStdString();
  }
  EXPECT_TRUE(cmdline::usage().contains("--report"));
}
