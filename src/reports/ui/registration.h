#pragma once

// Makes the reports known to the menu and to the command line. Called once at start.
void registerReports();
