/*
 * Adapts QPainter to page_surface, whose coordinates are hundredths of an inch, and runs
 * print_jobs over paged devices. render_report starts a job and asks it for pages until it reports
 * that none follow, calling newPage between them. joined_jobs chains several jobs into one and
 * records the page where each begins. report_pdf_bytes renders into memory, then overwrites the
 * PDF's creation date with a given time so that equal inputs give equal bytes.
 */
#include "report_painter.h"

#include <QBuffer>
#include <QDateTime>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace WFA {

namespace {

// Draws on a QPainter in hundredths of an inch from the origin of the painted area.
class painter_surface : public page_surface {
 public:
  // Dots per unit come from the device's logical DPI: at 1200 dpi one hundredth of an inch is 12
  // dots.
  explicit painter_surface(QPainter& painter, const QPaintDevice& device)
      : painter_(painter),
        dots_per_x_(device.logicalDpiX() / 100.0),
        dots_per_y_(device.logicalDpiY() / 100.0) {}

  void draw_text(const QString& text, const QFont& font, int x, int y) override {
    painter_.setFont(font);
    painter_.setPen(Qt::black);
    // The point is the text's top-left corner; drawText takes the baseline.
    const qreal baseline = y * dots_per_y_ + painter_.fontMetrics().ascent();
    painter_.drawText(QPointF(x * dots_per_x_, baseline), text);
  }

  int draw_text_block(const QString& text, const QFont& font, int x, int y, int width) override {
    painter_.setFont(font);
    painter_.setPen(Qt::black);
    QRectF drawn;
    // The 1e6-high rectangle leaves the height unbounded so wrapping never clips. The area
    // actually filled comes back in `drawn` and is returned in hundredths, rounded up.
    painter_.drawText(QRectF(x * dots_per_x_, y * dots_per_y_, width * dots_per_x_, 1e6),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text, &drawn);
    return static_cast<int>(std::ceil(drawn.height() / dots_per_y_));
  }

  int text_block_height(const QString& text, const QFont& font, int width) override {
    painter_.setFont(font);
    // Measuring uses the same flags and width as draw_text_block, so the height matches what
    // drawing the block would take.
    const QRectF needed = painter_.boundingRect(QRectF(0, 0, width * dots_per_x_, 1e6),
                                                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    return static_cast<int>(std::ceil(needed.height() / dots_per_y_));
  }

  void draw_line(int x1, int y1, int x2, int y2) override {
    painter_.setPen(QPen(Qt::black, 0.8 * dots_per_y_));  // 0.008 inch
    painter_.drawLine(QPointF(x1 * dots_per_x_, y1 * dots_per_y_),
                      QPointF(x2 * dots_per_x_, y2 * dots_per_y_));
  }

  void draw_graphics(int x, int y, int width, int height,
                     const std::function<void(QPainter&, const QRectF&)>& paint) override {
    // save/restore keeps the callback's pen, brush, font and transform changes from reaching later
    // drawing.
    painter_.save();
    paint(painter_, QRectF(x * dots_per_x_, y * dots_per_y_, width * dots_per_x_,
                           height * dots_per_y_));
    painter_.restore();
  }

 private:
  QPainter& painter_;
  qreal dots_per_x_, dots_per_y_;
};

void set_a4_pages(QPdfWriter& writer) {
  writer.setCreator(QStringLiteral("Velmora"));
  // With zero margins, the whole A4 sheet is the painted area.
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
}

// Puts `created` in place of the creation date the writer took from the clock, in the same
// number of bytes so that the offsets of the file's cross-reference table stay right: the writer
// ends the date with "Z" in UTC and with "+hh'mm'" elsewhere.
bool replace_creation_date(QByteArray& pdf, std::int64_t created) {
  const QByteArray key = "/CreationDate (D:";
  const qsizetype start = pdf.indexOf(key);
  if (start < 0) return false;
  const qsizetype value = start + key.size();
  const qsizetype end = pdf.indexOf(')', value);
  if (end < 0) return false;
  QByteArray date = QDateTime::fromSecsSinceEpoch(created, Qt::UTC)
                        .toString(QStringLiteral("yyyyMMddHHmmss"))
                        .toLatin1();
  // The writer's date is 14 digits plus "Z" (15 bytes) or plus "+hh'mm'" (21 bytes). The suffix is
  // chosen from the old length, and any other length is refused so that no byte offset shifts.
  date += end - value == date.size() + 1 ? QByteArray("Z") : QByteArray("+00'00'");
  if (date.size() != end - value) return false;
  pdf.replace(value, date.size(), date);
  return true;
}

}  // namespace

bool render_report(QPagedPaintDevice& device, const print_job& job) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  painter_surface surface(painter, device);
  job.start();
  while (job.print_page(surface)) {
    // If a page cannot be started, the function returns at once, leaving the painter to end when
    // it goes out of scope.
    if (!device.newPage()) return false;
  }
  return painter.end();
}

print_job joined_jobs(std::vector<print_job> jobs, std::shared_ptr<std::vector<int>> first_pages) {
  struct progress {
    std::vector<print_job> jobs;
    std::size_t job = 0;
    int page = 0;
  };
  // The progress is held behind a shared pointer, so both lambdas and every copy of the returned
  // job share it.
  auto state = std::make_shared<progress>(progress{std::move(jobs)});
  print_job joined;
  // start resets everything, so rendering the joined job twice gives the same pages and the same
  // first_pages.
  joined.start = [state, first_pages] {
    state->job = 0;
    state->page = 1;
    first_pages->clear();
    if (state->jobs.empty()) return;
    first_pages->push_back(1);
    state->jobs.front().start();
  };
  joined.print_page = [state, first_pages](page_surface& surface) {
    if (state->job == state->jobs.size()) return false;
    // After this increment, page is the number of the page that would follow the one about to be
    // drawn. If the first job has 3 pages, its third call makes page 4 and returns false, so the
    // second job is recorded as starting on page 4.
    ++state->page;
    if (state->jobs[state->job].print_page(surface)) return true;
    // After the last job's last page no further job starts, and false ends the rendering.
    if (++state->job == state->jobs.size()) return false;
    first_pages->push_back(state->page);
    state->jobs[state->job].start();
    return true;
  };
  return joined;
}

bool write_report_pdf(const QString& path, const print_job& job) {
  QPdfWriter writer(path);
  set_a4_pages(writer);
  return render_report(writer, job);
}

QByteArray report_pdf_bytes(const print_job& job, const QString& title, std::int64_t created) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    set_a4_pages(writer);
    writer.setTitle(title);
    if (!render_report(writer, job)) return {};
  }
  QByteArray pdf = buffer.data();
  // A PDF whose date cannot be replaced in place is returned empty, the same as a failed render.
  if (!replace_creation_date(pdf, created)) return {};
  return pdf;
}

}  // namespace WFA
