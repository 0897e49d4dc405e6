#pragma once

#include <QString>

// vedomir --demo PATH: a new database with the demo motor pool and its waybills of the last
// twelve months up to today. Prints its progress; 0 done, 1 nothing created.
int createDemoWithHistoryCommand(const QString& path);

// vedomir --generate PATH --vehicles N --months M [--seed S]: a new database with a pool of N
// vehicles and M months of waybills up to today, the same for the same seed. Prints its
// progress; 0 done, 1 nothing created.
int generateDatabaseCommand(const QString& path, int vehicles, int months, quint32 seed);
