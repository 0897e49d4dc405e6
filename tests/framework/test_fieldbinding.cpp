#include "framework/editrecord.h"
#include "framework/ui/fieldbinding.h"
#include "platform/decimal.h"
#include "support/frameworkfixture.h"

#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class QuantityBox : public testsupport::FrameworkFixture {
 protected:
  // A record whose LIT holds the litres given, shown in a box with the decimals given.
  void open(const QString& litres, int decimals) {
    db::Query q(base_.db(), &base_.tr());
    q.setSql(
        QStringLiteral("select cast(%1 as double precision) as LIT from RDB$DATABASE").arg(litres));
    q.open();
    record_.setFixedPoint(QStringLiteral("LIT"));
    record_.load(q);
    FieldSpec spec = FieldSpec::of(FieldSpec::Number, QStringLiteral("LIT"), QStringLiteral("Л"));
    spec.fixedPoint = true;
    spec.decimals = decimals;
    binding_ = std::make_unique<FieldBinding>(ctx_, spec, record_, &parent_);
    binding_->show();
  }
  QLineEdit* box() const { return static_cast<QLineEdit*>(binding_->widget()); }
  Decimal4 stored() const { return record_.value(QStringLiteral("LIT")).value<Decimal4>(); }

  QWidget parent_;
  EditRecord record_;
  std::unique_ptr<FieldBinding> binding_;
};

// Litres shown with fewer decimals than stored are the same litres until the person types
// others: leaving the box as shown never rounds what is stored.
TEST_F(QuantityBox, ARoundedFigureLeftAsShownKeepsTheStoredLitres) {
  const struct {
    const char* stored;
    int decimals;
    const char* shown;
    const char* typed;  // null: left as shown
    const char* after;
    bool changed;
  } cases[] = {
      {"31.2845", 2, "31,28", nullptr, "31,2845", false},
      {"31.2845", 0, "31", nullptr, "31,2845", false},
      {"27.9", 2, "27,90", nullptr, "27,9", false},
      {"31.2845", 2, "31,28", "31,3", "31,3", true},
      {"31.2845", 2, "31,28", "31.2845", "31,2845", false},
      {"27.9", 2, "27,90", "28", "28", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " " + (c.typed ? c.typed : "-"));
    open(QString::fromUtf8(c.stored), c.decimals);
    EXPECT_EQ(box()->text(), QString::fromUtf8(c.shown));
    if (c.typed) box()->setText(QString::fromUtf8(c.typed));
    EXPECT_TRUE(binding_->apply());
    EXPECT_EQ(stored(), *Decimal4::parse(QString::fromUtf8(c.after)));
    EXPECT_EQ(record_.state() != EditRecord::State::Browse, c.changed);
  }
}

}  // namespace
