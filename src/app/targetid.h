#pragma once

#include <QHashFunctions>
#include <QString>

#include <utility>

// The names the menu runs its work under, each kind with a name type of its own: a report's
// name cannot be handed where a document's (or a list's, PickerId) is expected. A report and a
// document are what a menu item runs, so each is a target too; a target becomes a report or a
// document only through the catalogue that holds it.
namespace commands {

template <class Kind>
class NamedId {
 public:
  NamedId() = default;
  explicit NamedId(const char* name) : name_(QString::fromLatin1(name)) {}

  const QString& name() const { return name_; }
  bool isEmpty() const { return name_.isEmpty(); }
  friend bool operator==(const NamedId& a, const NamedId& b) { return a.name_ == b.name_; }
  friend bool operator<(const NamedId& a, const NamedId& b) { return a.name_ < b.name_; }
  friend size_t qHash(const NamedId& id, size_t seed = 0) { return qHash(id.name_, seed); }

 protected:
  explicit NamedId(QString name) : name_(std::move(name)) {}

 private:
  QString name_;
};

// The work of a menu item: a handler registered with CommandRegistry, or a list.
class TargetId : public NamedId<TargetId> {
 public:
  using NamedId::NamedId;
  // The menu's table keeps its targets as the text its items are known by.
  static TargetId fromText(QString name) { return TargetId(std::move(name)); }
};

// A banded report of the catalogue (reports/catalogue.h).
class ReportId : public NamedId<ReportId> {
 public:
  using NamedId::NamedId;
  operator TargetId() const { return TargetId::fromText(name()); }
};

// A workbook document of the catalogue (reports/workbookjob.h).
class DocumentId : public NamedId<DocumentId> {
 public:
  using NamedId::NamedId;
  operator TargetId() const { return TargetId::fromText(name()); }
};

}  // namespace commands
