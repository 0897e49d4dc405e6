#include "app/commandline.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, EveryEntryAndEveryMistake) {
  using cmdline::Command;
  struct Case {
    QStringList args;  // after the program
    Command::Kind kind;
    QString path;
  };
  const Case cases[] = {
      {{}, Command::Start, ""},
      {{"/data/work.fdb"}, Command::Start, "/data/work.fdb"},
      {{"server:/srv/vedomir/vedomir.fdb"}, Command::Start, "server:/srv/vedomir/vedomir.fdb"},
      {{"/data/my", "work.fdb"}, Command::Start, "/data/my work.fdb"},  // a path with a blank
      {{"-platform", "offscreen", "/data/w.fdb"}, Command::Start, "/data/w.fdb"},
      {{"-reverse"}, Command::Start, ""},
      {{"--create-database", "/tmp/new.fdb"}, Command::CreateDatabase, "/tmp/new.fdb"},
      {{"--demo", "/tmp/demo.fdb"}, Command::Demo, "/tmp/demo.fdb"},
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
  for (const Case& c : cases) {
    const Command cmd = cmdline::parse(QStringList{"vedomir"} + c.args);
    const std::string what = c.args.join(' ').toStdString();
    EXPECT_EQ(cmd.kind, c.kind) << what;
    EXPECT_EQ(cmd.path, c.path) << what;
    EXPECT_EQ(cmd.problem.isEmpty(), c.kind != Command::Bad) << what;
  }
  for (const char* option : {"--create-database", "--demo", "--help"})
    EXPECT_TRUE(cmdline::usage().contains(option)) << option;
  EXPECT_EQ(cmdline::kBadOption, 2);
  // The mistake is named.
  EXPECT_TRUE(cmdline::parse({"vedomir", "--bogus"}).problem.contains("--bogus"));
  EXPECT_TRUE(cmdline::parse({"vedomir", "--demo"}).problem.contains("--demo"));
}

}  // namespace
