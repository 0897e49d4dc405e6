#include "framework/leaverules.h"

#include <Qt>

void LeaveTracker::keyPressed(int key) {
  // Modifiers alone are not a key the person pressed to leave.
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
      return;
    default:
      esc_ = key == Qt::Key_Escape;
      key_ = key;
  }
}
