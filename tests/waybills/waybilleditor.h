#pragma once

#include "support/frameworkfixture.h"
#include "support/modal.h"
#include "waybills/editor/ui/fmedapl.h"
#include "waybills/journal/ui/journal.h"

#include <QTabWidget>
#include <QTest>

#include <functional>

namespace testsupport {

// Opens the waybill of key in the editor, as the journal does, and runs f while it is shown;
// the editor is closed afterwards whatever f left pending.
inline void withWaybillEditor(FrameworkContext& ctx, int key,
                              const std::function<void(TfmEdApl&)>& f) {
  TfmEdApl ed(ctx);
  ed.setOwnerList(true);
  TEdRefParams params = TfmLsApl::describe();
  params.Rights = rights::kAll;
  whileShown(
      ed, [&] { return ed.Execute(params, key); },
      [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
        f(ed);
        closeEditor(&ed);
      });
}

// Shows the line tab of that caption.
inline void showTab(TfmEdApl& ed, const QString& caption) {
  for (int i = 0; i < ed.tabs()->count(); ++i)
    if (ed.tabs()->tabText(i) == caption) ed.tabs()->setCurrentIndex(i);
}

}  // namespace testsupport
