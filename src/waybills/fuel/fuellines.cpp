/*
 * Keeps a waybill's fuel lines in memory in step with its header and with each other. carryOver
 * seeds start remainders from what leftInTank reports. sync pushes the header into the lines of
 * the waybill's own fuel. balance and writeOff recompute end or written-off amounts, and
 * editedStartRemainder and compareOnLeave read values back toward the header. Where several lines
 * could take a change, the stored line with the smallest key takes it. planOf turns the before and
 * after vectors into deletes, updates and inserts by key.
 */
#include "waybills/fuel/fuellines.h"

#include <algorithm>
#include <map>
#include <set>

namespace fuel {

namespace {

// The lines of one type and fuel, in the order of their keys (lines not stored yet last, in the
// order they were made): the line with the smallest key is the one the routines change first.
std::vector<Line*> linesOf(Lines& lines, int typ, int fuel) {
  std::vector<Line*> found;
  for (Line& l : lines)
    if (l.typ == typ && l.fuel == fuel) found.push_back(&l);
  // Stored lines sort before unstored ones and by key among themselves. Unstored ones compare
  // equal, so stable_sort keeps their vector order: keys 0, 7, 3 come out as 3, 7, 0. The pointers
  // point into lines and go stale once that vector grows.
  std::stable_sort(found.begin(), found.end(), [](const Line* a, const Line* b) {
    if ((a->gsm > 0) != (b->gsm > 0)) return a->gsm > 0;
    return a->gsm > 0 && a->gsm < b->gsm;
  });
  return found;
}

// Gives the same line as the front of linesOf, over several types at once: the stored match with
// the smallest key, else the first unstored match, and nullptr when nothing matches. A later
// stored line replaces an unstored first.
const Line* firstOf(const Lines& lines, int fuel, std::initializer_list<int> types) {
  const Line* first = nullptr;
  for (const Line& l : lines) {
    if (l.fuel != fuel || std::find(types.begin(), types.end(), l.typ) == types.end()) continue;
    if (!first || (l.gsm > 0 && (first->gsm <= 0 || l.gsm < first->gsm))) first = &l;
  }
  return first;
}

// Moves the sum of the lines by `delta`: a rise goes to the first line, a fall is taken from the
// first line on, none below zero; what the lines cannot give stays with the last one (the caller
// makes sure that does not happen where a negative line is refused).
void shiftSum(const std::vector<Line*>& lines, Decimal4 delta) {
  if (lines.empty()) return;
  if (delta >= Decimal4()) {
    lines.front()->lit += delta;
    return;
  }
  Decimal4 left = -delta;
  for (Line* l : lines) {
    if (left == Decimal4()) break;
    const Decimal4 give = l == lines.back() ? left : std::min(left, std::max(l->lit, Decimal4()));
    l->lit -= give;
    left -= give;
  }
}

// Litres as people write them: no trailing zeros.
QString litres(Decimal4 d) {
  QString s = d.toString(4);
  while (s.endsWith(QLatin1Char('0'))) s.chop(1);
  // The separator checked is a comma: 12,5000 becomes 12,5 and 3,0000 becomes 3.
  if (s.endsWith(QLatin1Char(','))) s.chop(1);
  return s;
}

std::set<int> fuelsOf(const Lines& lines) {
  std::set<int> fuels;
  for (const Line& l : lines) fuels.insert(l.fuel);
  return fuels;
}

}  // namespace

QString typeText(int typ) {
  switch (typ) {
    case kStart:
      return QStringLiteral("остаток на нач.");
    case kFill:
      return QStringLiteral("заправка");
    case kEnd:
      return QStringLiteral("остаток на кон.");
    case kWrittenOff:
      return QStringLiteral("списано");
  }
  return {};
}

QString editorTypeText(int typ) {
  switch (typ) {
    case kStart:
      return QStringLiteral("остаток нач");
    case kFill:
      return QStringLiteral("заправка");
    case kEnd:
      return QStringLiteral("остаток кон");
    case kWrittenOff:
      return QStringLiteral("расход");
  }
  return {};
}

Decimal4 sumOf(const Lines& lines, int typ, int fuel) {
  Decimal4 sum;
  for (const Line& l : lines)
    if (l.typ == typ && (fuel == 0 || l.fuel == fuel)) sum += l.lit;
  return sum;
}

bool hasLine(const Lines& lines, int typ, int fuel) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const Line& l) { return l.typ == typ && (fuel == 0 || l.fuel == fuel); });
}

// The key stays 0, so planOf counts the line as an insert; typg keeps its default 1 and subdiv 0
// unless the caller sets them.
Line newLine(const Waybill& w, int fuel, int typ, Decimal4 lit) {
  Line l;
  l.fuel = fuel;
  l.typ = typ;
  l.car = w.car;
  l.driver = w.driver;
  l.vdate = w.datein;
  l.accdate = w.datein;
  l.lit = lit;
  return l;
}

// Each stored line of before is deleted when its key is gone from after, or updated with after's
// line when any field differs. Lines of after without a key are inserted. Unstored lines of before
// are ignored, and a key repeated in after keeps its last line.
Plan planOf(const Lines& before, const Lines& after) {
  Plan plan;
  std::map<int, const Line*> kept;
  for (const Line& l : after) {
    if (l.gsm > 0)
      kept[l.gsm] = &l;
    else
      plan.inserts.push_back(l);
  }
  for (const Line& l : before) {
    if (l.gsm <= 0) continue;
    const auto it = kept.find(l.gsm);
    if (it == kept.end())
      plan.deletes.push_back(l.gsm);
    else if (!(*it->second == l))
      plan.updates.push_back(*it->second);
  }
  return plan;
}

Lines leftInTank(const Lines& previousLines, int previousFuel, Decimal4 previousOstout,
                 int nextFuel) {
  Lines ends;
  for (const Line& l : previousLines)
    if (l.typ == kEnd) ends.push_back(l);
  // Any end line means all of them are returned as they are, keys included. With none, OSTOUT
  // becomes one unstored end line only when the fuels match; otherwise nothing is left.
  if (!ends.empty() || previousFuel != nextFuel) return ends;
  Line l;
  l.fuel = previousFuel;
  l.typ = kEnd;
  l.lit = previousOstout;
  ends.push_back(l);
  return ends;
}

void carryOver(const Waybill& w, Lines& lines, const Lines& previousEnd, bool reset) {
  if (reset) std::erase_if(lines, [](const Line& l) { return l.typ == kStart; });
  // A start line of any fuel stops the carry-over, so a second call without reset adds nothing.
  if (hasLine(lines, kStart)) return;
  for (const Line& end : previousEnd) {
    if (end.typ != kEnd) continue;
    Line l = newLine(w, end.fuel, kStart, end.lit);
    l.normlit = end.lit;
    l.typg = end.typg;
    l.subdiv = end.subdiv;
    lines.push_back(l);
  }
  if (!hasLine(lines, kStart, w.fuel)) lines.push_back(newLine(w, w.fuel, kStart, Decimal4()));
}

void sync(const Waybill& w, Lines& lines) {
  const Line* start = firstOf(lines, w.fuel, {kStart});
  // Read before the loop, whose push_back can move the line that start points to. Without a start
  // line, new lines get fill kind 1.
  const int fillKind = start ? start->typg : 1;
  const struct {
    int typ;
    Decimal4 header;
  } order[] = {{kStart, w.ostin}, {kFill, w.lit}, {kWrittenOff, w.fact}, {kEnd, w.ostout}};
  for (const auto& o : order) {
    std::vector<Line*> own = linesOf(lines, o.typ, w.fuel);
    if (own.empty()) {
      Line l = newLine(w, w.fuel, o.typ, o.header);
      l.typg = fillKind;
      lines.push_back(l);
      continue;
    }
    Decimal4 sum;
    for (const Line* l : own) sum += l->lit;
    if (sum != o.header) shiftSum(own, o.header - sum);
  }
}

std::optional<BalanceRefusal> balance(const Waybill& w, Lines& lines, int typ,
                                      bool autoWriteSubdiv) {
  const int other = typ == kEnd ? kWrittenOff : kEnd;
  // Works on a copy that is assigned back only at the end, so a refusal leaves lines untouched
  // even when earlier fuels were already adjusted.
  Lines result = lines;
  for (const int f : fuelsOf(lines)) {
    const Line* source = firstOf(result, f, {kStart, kFill});
    if (!source) continue;
    const int fillKind = source->typg;
    const int subdiv = source->subdiv;
    // For kEnd, start 40 + fills 20 - written off 50 gives an end of 10; written off 70 gives -10,
    // which is refused with excess 10.
    const Decimal4 target =
        sumOf(result, kStart, f) + sumOf(result, kFill, f) - sumOf(result, other, f);
    if (target < Decimal4()) return BalanceRefusal{f, other, -target};
    std::vector<Line*> own = linesOf(result, typ, f);
    Decimal4 current;
    for (const Line* l : own) current += l->lit;
    if (current != target) {
      if (own.empty()) {
        Line l = newLine(w, f, typ, target);
        l.typg = fillKind;
        l.subdiv = subdiv;
        result.push_back(l);
      } else {
        shiftSum(own, target - current);
        own.front()->subdiv = subdiv;
      }
    }
    // Start lines keep their own subdivision; only fill, end and written-off lines without one
    // take the fuel's first given subdivision, chosen by the key rule of firstOf.
    if (autoWriteSubdiv) {
      const Line* given = nullptr;
      for (const Line& l : result)
        if (l.fuel == f && (l.typ == kStart || l.typ == kFill) && l.subdiv > 0 &&
            (!given || (l.gsm > 0 && (given->gsm <= 0 || l.gsm < given->gsm))))
          given = &l;
      if (given) {
        const int s = given->subdiv;
        for (Line& l : result)
          if (l.fuel == f && l.typ != kStart && l.subdiv == 0) l.subdiv = s;
      }
    }
  }
  lines = std::move(result);
  return std::nullopt;
}

void writeOff(const Waybill& w, Lines& lines) {
  std::vector<Line*> spent = linesOf(lines, kWrittenOff, w.fuel);
  // A single written-off line is overwritten in place, keeping its key, fill kind and subdivision.
  // None or several become one new unstored line, so planOf deletes the stored ones and inserts
  // it.
  if (spent.size() == 1) {
    spent.front()->lit = w.fact;
    return;
  }
  const Line* source = firstOf(lines, w.fuel, {kStart, kFill, kEnd});
  Line l = newLine(w, w.fuel, kWrittenOff, w.fact);
  // Copied before erase_if can move the line that source points to; with no such line the kind is
  // 0, not newLine's 1.
  l.typg = source ? source->typg : 0;
  l.subdiv = source ? source->subdiv : 0;
  std::erase_if(lines, [&](const Line& x) { return x.typ == kWrittenOff && x.fuel == w.fuel; });
  lines.push_back(l);
}

std::optional<Decimal4> editedStartRemainder(const Waybill& w, const Lines& lines) {
  if (!hasLine(lines, kStart, w.fuel)) return std::nullopt;
  Decimal4 lit;
  Decimal4 carried;
  for (const Line& l : lines) {
    if (l.typ != kStart || l.fuel != w.fuel) continue;
    lit += l.lit;
    carried += l.normlit;
  }
  // Carried 30, lines now 35 and OSTIN 30 give 35; with OSTIN 35, or with the lines back at 30,
  // nothing is returned.
  if (carried == lit || w.ostin == lit) return std::nullopt;
  return lit;
}

HeaderFromLines compareOnLeave(const Waybill& w, const Lines& lines, bool linesWin) {
  HeaderFromLines h;
  if (lines.empty() || !(hasLine(lines, kFill, w.fuel) || hasLine(lines, kEnd, w.fuel))) return h;
  const struct {
    int typ;
    Decimal4 header;
    std::optional<Decimal4> HeaderFromLines::*slot;
    const char* warning;
  } checks[] = {
      {kStart, w.ostin, &HeaderFromLines::ostin,
       "Данные по остаткам на начало заправок не совпадают с данными в п/л"},
      {kFill, w.lit, &HeaderFromLines::lit,
       "Данные по выдаче заправок не совпадают с данными в п/л"},
      {kEnd, w.ostout, &HeaderFromLines::ostout,
       "Данные по остаткам на конец заправок не совпадают с данными в п/л"},
  };
  for (const auto& c : checks) {
    const Decimal4 sum = sumOf(lines, c.typ, w.fuel);
    if (sum == c.header) continue;
    // OSTOUT 0 against end lines of 12 takes 12. OSTOUT 10 against 12 takes it only with linesWin;
    // otherwise the header stays and a warning is added.
    if (c.header == Decimal4() || linesWin)
      h.*(c.slot) = sum;
    else
      h.warnings << QString::fromUtf8(c.warning);
  }
  return h;
}

QString BalanceRefusal::text(const QString& fuelName) const {
  return QStringLiteral(
             "Остатки ГСМ не сходятся: по топливу \"%1\" %2 больше, чем было в баке и "
             "заправлено, на %3 л. Строки заправок не изменены.")
      .arg(fuelName,
           spentType == kEnd ? QStringLiteral("остаток на конец") : QStringLiteral("списано"),
           litres(excess));
}

std::optional<Decimal4> total(const Lines& lines, int typ) {
  if (!hasLine(lines, typ)) return std::nullopt;
  return sumOf(lines, typ);
}

}  // namespace fuel
