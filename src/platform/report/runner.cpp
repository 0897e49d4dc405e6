/*
 * Lays a Report out into a PageModel of pages holding placed bands, texts, lines and boxes.
 * Runner::Impl::step drives three states. start sets up the model, the totals and the first page.
 * row compares group keys and prints the footers and headers of changed groups, then the detail
 * and sub-detail bands. finish prints the last footers and the summary and closes the page. Every
 * band goes through prepare (words, beforePrint event, measuring) and then place/put, which choose
 * page breaks from cursor_, limit_ and content_. Events reach the band's texts and the Totals
 * through a Context.
 */
#include "platform/report/runner.h"

#include "platform/report/reporterror.h"
#include "platform/report/textmeasure.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace report {

namespace {

// Sizes within a hundredth of a millimetre are equal: sums of heights in floating point must not
// push a band that fits exactly onto the next page.
constexpr double kEps = 0.01;

class NoRow : public Values {
 public:
  QVariant value(const QString&) const override { return {}; }
};
const NoRow kNoRow;

// The running totals of a report (Report::totals) while it is laid out.
class Totals {
 public:
  // Checks the description and starts every total from zero.
  void start(const Report& r) {
    // Only a pointer is kept, so the report must outlive the totals; add() and value() read names,
    // kinds and fields through it.
    defs_ = &r.totals;
    level_.assign(r.totals.size(), -1);
    for (std::size_t i = 0; i < r.totals.size(); ++i) {
      const Total& t = r.totals[i];
      // Each name is compared with every earlier one, so the second of two equal names is the one
      // reported.
      for (std::size_t j = 0; j < i; ++j)
        if (r.totals[j].name == t.name)
          throw ReportError(QStringLiteral("Итог «%1» описан в отчете дважды.").arg(t.name));
      if (t.resetAt.isEmpty()) continue;
      // The loop does not stop at a match, so if two groups share the name the later one is used.
      for (std::size_t g = 0; g < r.groups.size(); ++g)
        if (r.groups[g].name == t.resetAt) level_[i] = static_cast<int>(g);
      if (level_[i] < 0)
        throw ReportError(QStringLiteral("Итог «%1» начинается заново в группе «%2», которой в "
                                         "отчете нет.")
                              .arg(t.name, t.resetAt));
    }
    // level_, sums_ and counts_ are indexed alike by the total's position in r.totals.
    sums_.assign(r.totals.size(), Decimal4());
    counts_.assign(r.totals.size(), 0);
  }

  // The groups from `level` inwards start: their totals start from zero.
  void groupsStart(std::size_t level) {
    // A total's level is the index of its reset group, and groupsStart(level) clears every total
    // at that level or deeper. With groups A=0 and B=1, a change in A (level 0) clears totals of
    // both A and B, while a change in B only clears B's. Totals at -1 are never cleared.
    for (std::size_t i = 0; i < level_.size(); ++i)
      if (level_[i] >= 0 && static_cast<std::size_t>(level_[i]) >= level) {
        sums_[i] = Decimal4();
        counts_[i] = 0;
      }
  }

  // The value comes from the total's function, else its field, else none. A Count with neither
  // counts every row; otherwise it counts rows with a valid, non-null value. Other kinds add only
  // what decimalValue turns into a number.
  void add(const Values& row) {
    for (std::size_t i = 0; i < level_.size(); ++i) {
      const Total& t = (*defs_)[i];
      const QVariant v = t.value             ? t.value(row)
                         : t.field.isEmpty() ? QVariant()
                                             : row.value(t.field);
      if (t.kind == Total::Kind::Count) {
        if ((!t.value && t.field.isEmpty()) || (v.isValid() && !v.isNull())) ++counts_[i];
      } else if (const std::optional<Decimal4> d = decimalValue(v)) {
        sums_[i] += *d;
      }
    }
  }

  // The first total with that name answers, so a misspelt total in a text or event becomes a
  // ReportError.
  QVariant value(const QString& name) const {
    for (std::size_t i = 0; i < level_.size(); ++i) {
      const Total& t = (*defs_)[i];
      if (t.name != name) continue;
      return t.kind == Total::Kind::Count ? QVariant::fromValue(counts_[i])
                                          : QVariant::fromValue(sums_[i]);
    }
    throw ReportError(QStringLiteral("В отчете нет итога «%1».").arg(name));
  }

  // What a row that comes to nothing takes back.
  struct Saved {
    std::vector<Decimal4> sums;
    std::vector<qint64> counts;
  };
  // A row's total state is copied before add() so that it can be put back if the detail band's
  // event drops the row.
  Saved save() const { return {sums_, counts_}; }
  void restore(Saved saved) {
    sums_ = std::move(saved.sums);
    counts_ = std::move(saved.counts);
  }
  // False when the report describes no totals, which lets row() skip the save and restore.
  bool any() const { return !level_.empty(); }

 private:
  const std::vector<Total>* defs_ = nullptr;
  std::vector<int> level_;  // the group each total starts again in; -1 the whole report
  std::vector<Decimal4> sums_;
  std::vector<qint64> counts_;
};

// A band evaluated for a row: the words of its texts, the lines they take and the height it
// needs, ready to be placed.
struct Prepared {
  const Band* band = nullptr;
  BandKind kind = BandKind::Detail;
  BandKind parentKind = BandKind::Detail;
  int level = -1;
  // Indexed like band->texts: words, setByEvent and lines all have one entry per text.
  std::vector<QString> words;
  // Marks texts an event rewrote, so put() keeps them instead of recomputing page number or date
  // for the actual page.
  std::vector<bool> setByEvent;
  std::vector<QStringList> lines;
  // Starts at the band's declared height and only grows, through wrapped text in measure().
  double height = 0;
};

// Passed to a band's beforePrint event. setText writes into the Prepared words before measure()
// runs, so changed text affects line breaks and height.
class Context : public BandContext {
 public:
  Context(Prepared& p, const Values& row, int page, const Totals& totals)
      : BandContext(row, p.kind, p.band->name, page, p.level), p_(p), totals_(totals) {}

  QString text(const QString& name) const override { return p_.words[indexOf(name)]; }
  void setText(const QString& name, const QString& text) override {
    const std::size_t i = indexOf(name);
    p_.words[i] = text;
    p_.setByEvent[i] = true;
  }
  QVariant total(const QString& name) const override { return totals_.value(name); }

 private:
  // Looks up by name among the band's texts; an unknown name throws with the band's name in the
  // message.
  std::size_t indexOf(const QString& name) const {
    const auto& texts = p_.band->texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (texts[i].name == name) return i;
    throw ReportError(QStringLiteral("В полосе «%1» нет текста «%2».").arg(p_.band->name, name));
  }

  Prepared& p_;
  const Totals& totals_;
};

bool atBottom(double y, double bandHeight) {
  return y >= bandHeight - kEps;
}

}  // namespace

class Runner::Impl {
 public:
  explicit Impl(const Report& report) : r_(report) {}

  bool step(int rows);
  bool finished() const { return state_ == State::Finished; }
  qint64 rowsDone() const { return rowsDone_; }
  qint64 rowsTotal() const { return total_; }
  int completePages() const {
    const int n = m_.pageCount();
    // The last page can still receive bands until the report finishes: 3 pages mid-run gives 2,
    // none gives 0.
    return finished() ? n : std::max(0, n - 1);
  }
  const PageModel& model() const { return m_; }
  // Moves the model out; model() afterwards sees what is left behind.
  PageModel take() { return std::move(m_); }

 private:
  enum class State { NotStarted, Rows, Finished };

  void start();
  void row();
  void finish();

  void openPage(bool first);
  void closePage(bool last);
  void newPage() {
    closePage(false);
    openPage(false);
  }
  // Never 0, so texts prepared while no page exists still get a page number.
  int pageNumber() const { return std::max(1, m_.pageCount()); }
  // While rows remain this is the source at its current row; after the end it is last_, which
  // holds data only when keepLast_ was set.
  const Values& currentRow() const {
    if (r_.data && !r_.data->eof()) return *r_.data;
    return last_;
  }

  bool prepare(const Band& band, BandKind kind, BandKind parentKind, int level, const Values& row,
               std::vector<Prepared>& out);
  void measure(Prepared& p);
  QString systemText(const Text& t, int page) const;
  // Prints a band with its children where the flow of bands has got to; false when its event
  // left it out.
  bool print(const Band& band, BandKind kind, const Values& row, int level = -1);
  void place(std::vector<Prepared>& seq);
  void placeOne(Prepared& p);
  // Puts a band on the current page at y, no taller than `room`.
  void put(const Prepared& p, double y, double room);

  const Report& r_;
  PageModel m_;
  TextMeasure measure_;
  State state_ = State::NotStarted;
  qint64 rowsDone_ = 0;
  qint64 total_ = -1;
  bool anyRow_ = false;
  bool keepLast_ = false;
  QStringList fields_;
  // Group footers run after the source has moved to the row whose key changed, so they need this
  // copy of the previous row.
  RowCopy last_;
  std::vector<QVariant> keys_;
  Totals totals_;
  QString dateText_;
  // One counter per BandKind value, indexed by the kind's integer value; instances are numbered
  // across the whole report, not per page.
  std::array<int, 12> instances_{};

  double cursor_ = 0;  // where the next band goes on the current page, mm from the paper's top
  double limit_ = 0;   // where the room for bands ends (the page footer's top)
  // Something besides the headers is on the page: a band that does not fit goes to a new page
  // only then, so that a band taller than a page is cut once instead of moving for ever.
  bool content_ = false;
};

bool Runner::Impl::step(int rows) {
  if (state_ == State::Finished) return true;
  // Any exception marks the runner finished before passing on, so later calls return true without
  // laying out more.
  try {
    if (state_ == State::NotStarted) {
      start();
      if (state_ == State::Finished) return true;
    }
    // `rows` counts master rows only; a report without a data source goes straight to finish().
    for (int done = 0; done < rows && r_.data && !r_.data->eof(); ++done) {
      row();
      r_.data->next();
      ++rowsDone_;
    }
    if (!r_.data || r_.data->eof()) finish();
  } catch (...) {
    state_ = State::Finished;
    throw;
  }
  return state_ == State::Finished;
}

void Runner::Impl::start() {
  m_.title = r_.title;
  m_.pageSize = r_.page.size();
  m_.orientation = r_.page.orientation;
  m_.margins = r_.page.margins;
  m_.printDate = r_.printDate.isValid() ? r_.printDate : QDate::currentDate();
  // Formatted once; every PrintDate text uses this string.
  dateText_ = m_.printDate.toString(QStringLiteral("dd.MM.yyyy"));

  // The total description is checked before the start event and before any band, so its errors
  // come first.
  totals_.start(r_);
  if (r_.onStart) r_.onStart();
  if (r_.data) {
    r_.data->first();
    total_ = r_.data->count();
  }
  const bool empty = !r_.data || r_.data->eof();
  // An empty report without printIfEmpty yields a model with no pages at all.
  if (empty && !r_.page.printIfEmpty) {
    state_ = State::Finished;
    return;
  }
  // A copy of each row is kept only when group footers or the summary may print after the source
  // has moved on.
  keepLast_ = r_.data && (!r_.groups.empty() || r_.summary);
  if (keepLast_) fields_ = r_.data->fields();
  keys_.assign(r_.groups.size(), QVariant());
  openPage(true);
  state_ = State::Rows;
}

void Runner::Impl::row() {
  const DataSource& data = *r_.data;
  const std::size_t groups = r_.groups.size();
  std::vector<QVariant> keys(groups);
  for (std::size_t g = 0; g < groups; ++g) {
    const Group& group = r_.groups[g];
    keys[g] = group.key ? group.key(data) : data.value(group.field);
  }
  // changed is the outermost group whose key differs. Keys (A,1,x) then (A,2,y) give changed=1:
  // footers of groups 2 and 1 print with last_, then headers 1 and 2. On the first row changed
  // stays 0 and every header prints, with no footers.
  std::size_t changed = 0;
  if (anyRow_) {
    changed = groups;
    for (std::size_t g = 0; g < groups; ++g)
      if (keys[g] != keys_[g]) {
        changed = g;
        break;
      }
    for (std::size_t g = groups; g-- > changed;)
      if (r_.groups[g].footer)
        print(*r_.groups[g].footer, BandKind::GroupFooter, last_, static_cast<int>(g));
  }
  // Cleared after the footers, so they show the finished group's totals, and before the headers.
  if (changed < groups) totals_.groupsStart(changed);
  for (std::size_t g = changed; g < groups; ++g)
    if (r_.groups[g].header)
      print(*r_.groups[g].header, BandKind::GroupHeader, data, static_cast<int>(g));
  keys_ = std::move(keys);
  anyRow_ = true;

  // The detail band sees the totals with its own row in them.
  if (totals_.any()) {
    Totals::Saved before = totals_.save();
    totals_.add(data);
    if (!print(r_.detail, BandKind::Detail, data)) totals_.restore(std::move(before));
  } else {
    print(r_.detail, BandKind::Detail, data);
  }

  for (const SubDetail& sd : r_.subDetails) {
    if (!sd.data) continue;
    // open receives the master row; the sub-source is then rewound, and when it has no rows
    // neither its header nor its footer prints.
    if (sd.open) sd.open(data);
    DataSource& rows = *sd.data;
    rows.first();
    if (rows.eof()) continue;
    if (sd.header) print(*sd.header, BandKind::SubDetailHeader, rows);
    RowCopy lastSub;
    const QStringList subFields = sd.footer ? rows.fields() : QStringList();
    while (!rows.eof()) {
      print(sd.detail, BandKind::SubDetail, rows);
      // After the loop the sub-source is at its end, so the footer gets a copy of its last row.
      if (sd.footer) lastSub = RowCopy(rows, subFields);
      rows.next();
    }
    if (sd.footer) print(*sd.footer, BandKind::SubDetailFooter, lastSub);
  }

  // Copied last, so the footers triggered by the next row see this row.
  if (keepLast_) last_ = RowCopy(data, fields_);
}

void Runner::Impl::finish() {
  // Closes every group, innermost first; without any row no group footer prints, and the summary
  // gets an empty copy.
  if (anyRow_)
    for (std::size_t g = r_.groups.size(); g-- > 0;)
      if (r_.groups[g].footer)
        print(*r_.groups[g].footer, BandKind::GroupFooter, last_, static_cast<int>(g));
  if (r_.summary) print(*r_.summary, BandKind::Summary, anyRow_ ? last_ : RowCopy());
  closePage(true);
  state_ = State::Finished;
}

void Runner::Impl::openPage(bool first) {
  Page page;
  // Numbers pages from 1; the cursor starts at the top margin and the room for bands stops above
  // the page footer's declared height.
  page.number = m_.pageCount() + 1;
  m_.pages.push_back(std::move(page));
  cursor_ = m_.margins.top();
  const double bottom = m_.pageSize.height() - m_.margins.bottom();
  limit_ = bottom - (r_.pageFooter ? r_.pageFooter->height : 0);
  content_ = false;

  // The page's own bands go where they belong whatever their size: cut when too tall.
  auto fixed = [&](const Band& band, BandKind kind, const Values& row) {
    std::vector<Prepared> seq;
    if (!prepare(band, kind, kind, -1, row, seq)) return;
    for (const Prepared& p : seq) {
      // Room never goes below 0, and the cursor moves only by what was put, so a page band taller
      // than the space is cut.
      const double room = std::max(0.0, limit_ - cursor_);
      put(p, cursor_, room);
      cursor_ += std::min(p.height, room);
    }
  };
  // The page header is left off the first page unless firstPageHeader is set. The title counts as
  // content, so a band that does not fit after it goes to page 2.
  if (r_.pageHeader && (!first || r_.page.firstPageHeader))
    fixed(*r_.pageHeader, BandKind::PageHeader, currentRow());
  if (first && r_.titleBand) {
    fixed(*r_.titleBand, BandKind::Title, currentRow());
    content_ = true;
  }
  if (r_.columnHeader) fixed(*r_.columnHeader, BandKind::ColumnHeader, currentRow());
}

void Runner::Impl::closePage(bool last) {
  // On the last page the footer prints only when lastPageFooter is set.
  if (!r_.pageFooter || (last && !r_.page.lastPageFooter)) return;
  std::vector<Prepared> seq;
  if (!prepare(*r_.pageFooter, BandKind::PageFooter, BandKind::PageFooter, -1, currentRow(), seq))
    return;
  const double bottom = m_.pageSize.height() - m_.margins.bottom();
  // The footer's room is what was kept for it; child bands of a footer share it.
  double y = bottom - r_.pageFooter->height;
  for (const Prepared& p : seq) {
    const double room = std::max(0.0, bottom - y);
    put(p, y, room);
    y += std::min(p.height, room);
  }
}

QString Runner::Impl::systemText(const Text& t, int page) const {
  // The caption is a prefix: caption "Page " on page 3 gives "Page 3". Any other source gets the
  // print date.
  if (t.source == TextSource::PageNumber) return t.caption + QString::number(page);
  return t.caption + dateText_;
}

// An event that returns false drops the band and all its children. Children are prepared as Child
// with the parent's kind and level. A child dropped by its own event is left out alone. Page
// numbers here use the current page; put() redoes them.
bool Runner::Impl::prepare(const Band& band, BandKind kind, BandKind parentKind, int level,
                           const Values& row, std::vector<Prepared>& out) {
  Prepared p;
  p.band = &band;
  p.kind = kind;
  p.parentKind = parentKind;
  p.level = level;
  const std::size_t n = band.texts.size();
  p.words.resize(n);
  p.setByEvent.assign(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const Text& t = band.texts[i];
    switch (t.source) {
      case TextSource::Fixed:
      case TextSource::Label:
        p.words[i] = t.caption;
        break;
      case TextSource::Field: {
        const QVariant v = t.value ? t.value(row) : row.value(t.field);
        p.words[i] = t.format ? t.format(v) : defaultText(v);
        break;
      }
      case TextSource::PageNumber:
      case TextSource::PrintDate:
        p.words[i] = systemText(t, pageNumber());
        break;
      case TextSource::Total: {
        // For a Total text the field names a total; an unknown name throws.
        const QVariant v = totals_.value(t.field);
        p.words[i] = t.format ? t.format(v) : defaultText(v);
        break;
      }
    }
  }
  if (band.beforePrint) {
    Context ctx(p, row, pageNumber(), totals_);
    if (!band.beforePrint(ctx)) return false;
  }
  measure(p);
  out.push_back(std::move(p));
  for (const Band& child : band.children)
    prepare(child, BandKind::Child, parentKind, level, row, out);
  return true;
}

// Each text is broken to its rect width less padding on both sides, and only wrapped texts can
// raise the height. At top 2 mm, 3 lines of 4 mm and 0.5 mm padding, the need is 13 and the bottom
// 15, over a declared height of 10.
void Runner::Impl::measure(Prepared& p) {
  const Band& band = *p.band;
  p.height = band.height;
  p.lines.resize(band.texts.size());
  for (std::size_t i = 0; i < band.texts.size(); ++i) {
    const Text& t = band.texts[i];
    p.lines[i] =
        measure_.breakLines(t.font, p.words[i], t.rect.width() - 2 * kTextPaddingX, t.wordWrap);
    if (t.wordWrap) {
      const double need = p.lines[i].size() * measure_.lineHeight(t.font) + 2 * kTextPaddingY;
      p.height = std::max(p.height, t.rect.top() + need);
    }
  }
}

bool Runner::Impl::print(const Band& band, BandKind kind, const Values& row, int level) {
  std::vector<Prepared> seq;
  if (!prepare(band, kind, kind, level, row, seq)) return false;
  place(seq);
  return true;
}

// Breaks before the group only when the page already has content. placeOne may still break between
// band and child when the group is taller than a fresh page.
void Runner::Impl::place(std::vector<Prepared>& seq) {
  // A band and its child bands stay together when a page can hold them.
  double total = 0;
  for (const Prepared& p : seq) total += p.height;
  if (cursor_ + total > limit_ + kEps && content_) newPage();
  for (Prepared& p : seq) placeOne(p);
}

void Runner::Impl::placeOne(Prepared& p) {
  // kEps lets a band end within 0.01 mm past the limit: cursor 200, height 50, limit 249.995 still
  // fits.
  if (cursor_ + p.height > limit_ + kEps && content_) newPage();
  const double room = std::max(0.0, limit_ - cursor_);
  put(p, cursor_, room);
  // A cut band moves the cursor only to the limit.
  cursor_ += std::min(p.height, room);
  content_ = true;
}

void Runner::Impl::put(const Prepared& p, double y, double room) {
  Page& page = m_.pages.back();
  const Band& band = *p.band;
  const double left = m_.margins.left();
  const double width = m_.pageSize.width() - m_.margins.left() - m_.margins.right();
  // A band is cut when it is taller than the room; stretch is how much measuring grew it beyond
  // its declared height.
  const bool clipped = p.height > room + kEps;
  const double height = clipped ? room : p.height;
  const double stretch = p.height - band.height;
  const QRectF bandRect(left, y, width, height);

  PlacedBand placed;
  placed.kind = p.kind;
  placed.name = band.name;
  placed.instance = instances_[static_cast<std::size_t>(p.kind)]++;
  placed.parentKind = p.parentKind;
  placed.level = p.level;
  placed.rect = bandRect;
  placed.clipped = clipped;
  const int bandIndex = static_cast<int>(page.bands.size());
  page.bands.push_back(placed);

  // What reaches the band's bottom grows with it, so that the frames of a table's cells stay one
  // height when one cell's text wraps.
  auto grown = [&](QRectF r) {
    // With a declared height of 10 and a measured 15, stretch is 5: a cell 0..10 becomes 0..15,
    // while one 2..6 keeps its size. The result is moved to page coordinates.
    if (atBottom(r.bottom(), band.height)) r.setBottom(r.bottom() + stretch);
    return r.translated(left, y);
  };

  for (std::size_t i = 0; i < band.texts.size(); ++i) {
    const Text& t = band.texts[i];
    QRectF rect = grown(t.rect);
    QStringList lines = p.lines[i];
    QString words = p.words[i];
    const bool system = t.source == TextSource::PageNumber || t.source == TextSource::PrintDate;
    // Page numbers and dates are recomputed for the page the band actually landed on, unless the
    // event set them.
    if (system && !p.setByEvent[i]) {
      words = systemText(t, page.number);
      lines = measure_.breakLines(t.font, words, t.rect.width() - 2 * kTextPaddingX, t.wordWrap);
    }
    const double lineHeight = measure_.lineHeight(t.font);
    // A wrapped text's rect grows to hold all its lines, even past a cut band, before the
    // intersection below trims it.
    if (t.wordWrap)
      rect.setHeight(std::max(rect.height(), lines.size() * lineHeight + 2 * kTextPaddingY));
    if (clipped) {
      rect = rect.intersected(bandRect);
      if (rect.isEmpty()) continue;
    }
    // Lines that fit the rect; at least one is always kept. Height 9, padding 0.5 and lines of 4
    // give floor(8.01/4)=2.
    const auto fit =
        static_cast<qsizetype>(std::floor((rect.height() - 2 * kTextPaddingY + kEps) / lineHeight));
    if (lines.size() > std::max<qsizetype>(1, fit))
      lines = lines.mid(0, std::max<qsizetype>(1, fit));

    PageText out;
    out.band = bandIndex;
    out.bandKind = p.kind;
    out.bandName = band.name;
    out.bandInstance = placed.instance;
    out.name = t.name;
    out.text = words;
    out.lines = lines;
    out.rect = rect;
    out.font = t.font;
    out.hAlign = t.hAlign;
    out.vAlign = t.vAlign;
    out.wordWrap = t.wordWrap;
    out.frame = t.frame;
    out.frameWidth = t.frameWidth;
    page.texts.push_back(std::move(out));
  }

  for (const Line& l : band.lines) {
    QPointF a = l.from, b = l.to;
    if (atBottom(a.y(), band.height)) a.ry() += stretch;
    if (atBottom(b.y(), band.height)) b.ry() += stretch;
    QLineF line(a + QPointF(left, y), b + QPointF(left, y));
    if (clipped) {
      // What lies below a cut band's bottom goes; lines that cross it end there.
      const double bottom = bandRect.bottom();
      // Lines wholly below a cut band's bottom are dropped; those that cross it are clamped to it.
      if (std::min(line.y1(), line.y2()) > bottom + kEps) continue;
      if (line.y1() > bottom) line.setP1(QPointF(line.x1(), bottom));
      if (line.y2() > bottom) line.setP2(QPointF(line.x2(), bottom));
    }
    page.lines.push_back(PageLine{bandIndex, line, l.width});
  }
  for (const Box& bx : band.boxes) {
    QRectF rect = grown(bx.rect);
    if (clipped) {
      rect = rect.intersected(bandRect);
      if (rect.isEmpty()) continue;
    }
    page.boxes.push_back(PageBox{bandIndex, rect, bx.width});
  }
}

Runner::Runner(const Report& report) : d_(std::make_unique<Impl>(report)) {}
Runner::~Runner() = default;

bool Runner::step(int rows) {
  return d_->step(rows);
}

bool Runner::finished() const {
  return d_->finished();
}

void Runner::runToEnd() {
  // Steps 1000 master rows at a time until finished; exceptions from step pass through.
  while (!d_->step(1000)) {
  }
}

qint64 Runner::rowsDone() const {
  return d_->rowsDone();
}

qint64 Runner::rowsTotal() const {
  return d_->rowsTotal();
}

int Runner::completePages() const {
  return d_->completePages();
}

const PageModel& Runner::model() const {
  return d_->model();
}

PageModel Runner::takeModel() {
  return d_->take();
}

// The model is moved out of the runner once the whole report is laid out.
PageModel run(const Report& report) {
  Runner runner(report);
  runner.runToEnd();
  return runner.takeModel();
}

}  // namespace report
