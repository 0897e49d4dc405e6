#include "shell/shelltargets.h"

#include "app/commands.h"
#include "app/ui/fmtools.h"
#include "app/user.h"
#include "platform/messages.h"
#include "shell/fmaccess.h"
#include "shell/fmini.h"
#include "shell/fmtoolcnst.h"
#include "shell/helpwindow.h"

#include <QWidget>

namespace {

// True for an administrator; a restricted user is told that the function is not his.
bool administratorOnly(const commands::CommandContext& c) {
  if (c.user.isAdministrator()) return true;
  msg::warning(kAdministratorOnlyText, commands::kAppTitle);
  return false;
}

}  // namespace

void registerShellTargets() {
  using commands::CommandContext;
  using commands::CommandRegistry;
  namespace targets = commands::targets;

  CommandRegistry::registerTargetIfAbsent(targets::kHelpContents, [](const CommandContext& c) {
    HelpWindow help(c.parent);
    help.exec();
    return true;
  });
  CommandRegistry::registerTargetIfAbsent(targets::kManageAccess, [](const CommandContext& c) {
    ManageAccess(c.dm, c.parent);
    return true;
  });
  // Every command that needs a date, a period or a key asks it here; the dispatcher tells
  // "Выбор не произведен" when the window was not confirmed.
  CommandRegistry::registerTargetIfAbsent(targets::kAskTaskParams, [](const CommandContext& c) {
    return AskTaskParams(c.dm, c.bsp, c.user, c.mask, c.parent);
  });
  // The menu hides these from a restricted user; whatever else reaches them refuses him too.
  CommandRegistry::registerTargetIfAbsent(targets::kConstants, [](const CommandContext& c) {
    if (!administratorOnly(c)) return false;
    ShowConstantsWindow(c.dm, c.bsp, c.parent);
    return true;
  });
  CommandRegistry::registerTargetIfAbsent(targets::kInitialisation, [](const CommandContext& c) {
    if (!administratorOnly(c)) return false;
    InitialiseSystem(c.dm, c.bsp, c.parent);
    return true;
  });
  // The period has been asked by the dispatcher; then the mode (Esc keeps the last one) and the
  // filling with its own question, over the waybills the user may see, previewed before it
  // writes.
  CommandRegistry::registerTargetIfAbsent(targets::kAutoFillFuel, [](const CommandContext& c) {
    ChooseFillMode(c.bsp, c.parent);
    return FillFuelRows(c.dm, c.bsp, c.user, c.parent);
  });
  CommandRegistry::registerTargetIfAbsent(targets::kCloseMainWindow, [](const CommandContext& c) {
    if (c.parent) c.parent->window()->close();
    return true;
  });
}
