#pragma once

#include "app/commands.h"
#include "framework/pickers.h"

// Everything other code reaches by name — the work of the menu's commands, the lists, the
// windows the editors open, the reports and documents — is registered here and nowhere else.
// The program calls it once at start, whatever it was started for; tests that run the program
// as a whole call it too.
void registerProgram();

// The whole program registered while it lives; the registrations of commands, lists and windows
// that were there before come back when it ends, so that tests sharing a process do not see
// each other's.
class ProgramRegistration {
 public:
  ProgramRegistration();
  ProgramRegistration(const ProgramRegistration&) = delete;
  ProgramRegistration& operator=(const ProgramRegistration&) = delete;

 private:
  commands::ScopedRegistry commands_;
  ScopedPickersAndOpeners windows_;
};
