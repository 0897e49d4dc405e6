/*
 * Explains how a waybill's fuel norm was reached, as readable lines. normExplanation takes its
 * figures from norm::waybillNormTerms and writes the vehicle's base norm and mileage lines first.
 * Then come the nonzero work terms, each additional norm's hours, and the trailer's share. The
 * total comes last, followed by a line when the stored norm differs. The helpers format numbers as
 * typed, with a decimal comma, and attach names to norm kinds and additional norms.
 * readNormExplainInput loads the norm input, then reads the kind names and the waybill's
 * additional norm names in the order the norm uses.
 */
#include "reports/waybillforms/normexplain.h"

#include "platform/query.h"
#include "waybills/fuel/normdata.h"

#include <cmath>

namespace reports {

namespace {

using norm::MileageTerms;
using norm::NormTerms;
using norm::PartTerm;
using norm::WorkTerm;

// A stored norm as typed into it: no more decimals than it has, a decimal comma.
QString num(double value) {
  // The number is written with six decimals and then trimmed of trailing zeros: 1.25 gives
  // "1.250000", then "1.25", then "1,25". 12 gives "12." and then "12". Anything finer than six
  // decimals is rounded at the sixth.
  QString s = QString::number(value, 'f', 6);
  while (s.endsWith(QLatin1Char('0'))) s.chop(1);
  if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  // A tiny negative value prints as "-0.000000" and trims to "-0", so it is shown as plain "0".
  if (s == QLatin1String("-0")) s = QStringLiteral("0");
  s.replace(QLatin1Char('.'), QLatin1Char(','));
  return s;
}

QString num(Decimal4 value) {
  return value.toShortString();
}

QString litres(Decimal4 value) {
  return num(value) + QStringLiteral(" л");
}

QString hoursAndMinutes(int hours, int minutes) {
  return QStringLiteral("%1 ч %2 мин").arg(hours).arg(minutes, 2, 10, QLatin1Char('0'));
}

QString kindName(const NormExplainInput& in, int kind) {
  const auto it = in.kindNames.find(kind);
  // A kind with no name, or only a blank one, is shown by its number, for example "вид 5".
  if (it == in.kindNames.end() || it->second.trimmed().isEmpty())
    return QStringLiteral("вид %1").arg(kind);
  return it->second.trimmed();
}

// "+10%" for a coefficient of 0.1.
QString percent(double coefficient) {
  // The sign is chosen first and the magnitude is formatted without it: 0.1 gives "+10%", -0.05
  // gives "-5%", and 0 gives "+0%".
  const double p = coefficient * 100;
  return (p < 0 ? QStringLiteral("-") : QStringLiteral("+")) + num(std::fabs(p)) + QLatin1Char('%');
}

// A line of the vehicle's (no prefix) or of the trailer's ("Прицеп, ").
QString labelled(const QString& prefix, const QString& text) {
  QString line = prefix + text;
  // Capitalises the first letter, so the vehicle's "участок 1: …" prints as "Участок 1: …". The
  // trailer's prefix already starts with a capital.
  line[0] = line[0].toUpper();
  return line;
}

QString partLine(const NormExplainInput& in, const norm::VehicleNorms& vehicle,
                 const QString& prefix, int index, double sum100, const PartTerm& p) {
  QString line = labelled(prefix, QStringLiteral("участок %1: %2 км").arg(index).arg(p.km));
  QString per100;
  if (p.coefficients) {
    QStringList kinds;
    for (int kind : p.kinds)
      kinds << kindName(in, kind) + QLatin1Char(' ') + percent(vehicle.coefficients.at(kind));
    line += QStringLiteral("; ") + kinds.join(QStringLiteral(", "));
    // Example: a base of 10 l/100 km and a combined coefficient of 0.15 give "10 × 1,15 = 11,5".
    // The unrounded and rounded figures come from the terms and are not recomputed here.
    per100 = num(sum100) + QStringLiteral(" × ") + num(1 + *p.coefficients) +
             QStringLiteral(" = ") + num(p.per100Unrounded);
    // "≈ rounded" is added only when the rounded per-100 figure prints differently from the
    // unrounded one, so a rounding that changes nothing adds no noise.
    if (num(p.per100Unrounded) != num(p.per100)) per100 += QStringLiteral(" ≈ ") + num(p.per100);
  } else {
    line += QStringLiteral(" без коэффициентов");
    per100 = num(p.per100);
  }
  // The litres shown are the part's own p.litres from the norm's reckoning, so the line matches
  // the total even where rounding makes km × norm / 100 differ slightly.
  return line + QStringLiteral(": ") + per100 +
         QStringLiteral(" л/100 км; %1 × %2 / 100 = ").arg(p.km).arg(num(p.per100)) +
         litres(p.litres);
}

// The mileage lines of the vehicle (prefix empty) or of the trailer.
void explainMileage(const NormExplainInput& in, const norm::VehicleNorms& vehicle,
                    const NormTerms& t, const MileageTerms& m, const QString& prefix,
                    QStringList& out) {
  // Dereferenced without a check: both callers call this only when sum100 is set.
  const double sum100 = *m.sum100;
  for (std::size_t i = 0; i < m.parts.size(); ++i)
    out << partLine(in, vehicle, prefix, static_cast<int>(i) + 1, sum100, m.parts[i]);
  // The parts' subtotal is written only for two or more parts, since a single part's line already
  // gives its litres.
  if (m.parts.size() > 1)
    out << labelled(prefix, QStringLiteral("по участкам: ") + litres(m.partsLitres));
  // rest is the waybill's mileage outside the parts; it is negative when the parts add up to more
  // than the mileage.
  const int rest = t.km - t.partsKm;
  // With no parts, the whole mileage is charged at the base norm, and a zero mileage writes no
  // line at all.
  if (m.parts.empty()) {
    if (t.km > 0)
      out << labelled(prefix,
                      QStringLiteral("пробег: %1 км × %2 / 100 = ").arg(t.km).arg(num(sum100)) +
                          litres(m.restLitres));
  } else if (rest > 0) {
    out << labelled(prefix, QStringLiteral("пробег вне участков: %1 − %2 = %3 км × %4 / 100 = ")
                                    .arg(t.km)
                                    .arg(t.partsKm)
                                    .arg(rest)
                                    .arg(num(sum100)) +
                                litres(m.restLitres));
  } else if (rest < 0 && prefix.isEmpty()) {
    out << QStringLiteral(
               "Пробег по участкам %1 км больше пробега %2 км: вне участков ничего не "
               "добавлено")
               .arg(t.partsKm)
               .arg(t.km);
  }
}

// Each work kind prints its own unit (passes, hours, lifts, tonne-km), followed by count × rate
// and the term's litres.
QString workLine(const WorkTerm& w) {
  const QString count = num(w.count);
  const QString rate = num(w.perUnit);
  QString text;
  switch (w.kind) {
    case WorkTerm::Passes:
      text = QStringLiteral("Перевалы: %1 × %2 л").arg(count, rate);
      break;
    case WorkTerm::Pump:
      text = QStringLiteral("Работа с насосом: %1 ч × %2 л/ч").arg(count, rate);
      break;
    case WorkTerm::Warm:
      text = QStringLiteral("Разогрев двигателя: %1 ч × %2 л/ч").arg(count, rate);
      break;
    case WorkTerm::Lifts:
      text = QStringLiteral("Подъемы кузова: %1 × %2 л").arg(count, rate);
      break;
    case WorkTerm::TonneKm:
      text = QStringLiteral("Транспортная работа: %1 т·км × %2 / 100").arg(count, rate);
      break;
    case WorkTerm::MotorHours:
      text = QStringLiteral("Моточасы: %1 ч × %2 л/ч").arg(count, rate);
      break;
  }
  return text + QStringLiteral(" = ") + litres(w.litres);
}

}  // namespace

QStringList normExplanation(const NormExplainInput& in) {
  const NormTerms t = norm::waybillNormTerms(in.norm);
  QStringList out;
  // Without a vehicle base norm, no mileage lines are written, but the work, additional norm and
  // trailer sections below still follow.
  if (t.vehicle.sum100) {
    out << QStringLiteral("Базовая норма: %1 л/100 км").arg(num(*t.vehicle.sum100));
    explainMileage(in, in.norm.vehicle, t, t.vehicle, {}, out);
  } else {
    out << QStringLiteral("Базовая норма автомобиля не задана: пробег и работа в норму не входят");
  }
  for (const WorkTerm& w : t.work)
    if (w.count.raw() != 0) out << workLine(w);
  for (std::size_t i = 0; i < t.additional.size(); ++i) {
    const norm::AdditionalTerm& a = t.additional[i];
    // Names are matched to additional norms by position. A missing or blank name drops the «name»
    // part, leaving "Доп. норма: …".
    const QString name = i < in.additionalNames.size() && !in.additionalNames[i].trimmed().isEmpty()
                             ? QStringLiteral(" «%1»").arg(in.additionalNames[i].trimmed())
                             : QString();
    QString line = QStringLiteral("Доп. норма%1: ").arg(name) +
                   hoursAndMinutes(a.hours.hours, a.hours.minutes);
    // An additional norm with no hourly rate on the vehicle still lists its hours and says it
    // contributes 0 l.
    if (a.hours.litPerHour)
      line += QStringLiteral(" × %1 л/ч = ").arg(num(*a.hours.litPerHour)) + litres(a.litres);
    else
      line += QStringLiteral(": нормы у автомобиля нет, 0 л");
    out << line;
  }
  // A total for the additional norms is written only when there are two or more.
  if (t.additional.size() > 1)
    out << QStringLiteral("Доп. нормы всего: ") + litres(t.additionalLitres);
  if (t.trailer) {
    if (t.trailer->sum100) {
      out << QStringLiteral("Прицеп: базовая норма %1 л/100 км").arg(num(*t.trailer->sum100));
      // The trailer's lines use the trailer's own coefficients from in.norm.trailer, which is
      // dereferenced whenever the terms have a trailer. They share the waybill's km and partsKm
      // through t.
      explainMileage(in, *in.norm.trailer, t, *t.trailer, QStringLiteral("Прицеп, "), out);
      out << QStringLiteral("Доля прицепа: ") + litres(t.trailer->total());
    } else {
      out << QStringLiteral("Прицеп: базовая норма не задана, в норму не входит");
    }
  }
  // When the unrounded sum equals the rounded norm, one figure is shown; otherwise the line reads
  // "sum ≈ norm".
  if (t.sum == t.norm)
    out << QStringLiteral("Итого норма: ") + litres(t.norm);
  else
    out << QStringLiteral("Итого норма: %1 ≈ ").arg(num(t.sum)) + litres(t.norm);
  // The comparison is made only when the waybill holds a stored norm.
  if (in.storedNorm && *in.storedNorm != t.norm)
    out << QStringLiteral("Норма в путевом листе %1 л отличается от расчетной %2 л")
               .arg(num(*in.storedNorm), num(t.norm));
  return out;
}

std::optional<NormExplainInput> readNormExplainInput(db::Database& db, db::Transaction& tr,
                                                     int roadlist, int decPl) {
  std::optional<norm::StoredNormInput> stored = norm::readStoredNormInput(db, tr, roadlist, decPl);
  // When the waybill is not found, nothing is returned and the name tables are not read.
  if (!stored) return std::nullopt;
  NormExplainInput in;
  in.norm = std::move(stored->input);
  in.storedNorm = stored->storedNorm;
  db::Query q(db, &tr);
  q.setSql(QStringLiteral("select KFN, N from AVKFNORMS"));
  for (q.open(); !q.eof(); q.next())
    in.kindNames[static_cast<int>(q.field(0).asInt())] = q.field(1).asString();
  q.close();
  // In the order the norm reads the hours in.
  q.setSql(
      QStringLiteral("select dn.N from AVRLDOPNORM rn left join AVDOPNORM dn on "
                     "dn.DNORM=rn.DNORM where rn.ROADLIST=:RL order by rn.DNORM"));
  q.param(QStringLiteral("RL")).setInt(roadlist);
  for (q.open(); !q.eof(); q.next()) in.additionalNames.push_back(q.field(0).asString());
  return in;
}

}  // namespace reports
