#pragma once

// Makes the reports known to the menu and to the command line. Called once at start.
void registerReports();

namespace reports {
// The groups of reports, each registering its makers in the catalogue.
void registerChecks();
void registerVehicleJournal();
void registerUsageStatistics();
}  // namespace reports
