#include "engine/core/component.h"

#include "engine/core/node.h"
#include "engine/core/scene.h"

namespace rp {

bool Component::isActiveAndEnabled() const { return enabled_ && !destroyed() && node_ && node_->activeInHierarchy(); }

void Component::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (node_) scene().StructureChanged();
}

TaskHandle Component::StartTask(Task task) {
  // A destroyed owner starts nothing; the task's frame is freed with `task`.
  if (destroyed() || !node_) return {};
  return scene().tasks().Start(this, std::move(task));
}

void Component::StopAllTasks() {
  if (node_) scene().tasks().StopOwnedBy(this);
}

}  // namespace rp
