#include "report_painter.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace WFA {

namespace {

// Draws on a QPainter in hundredths of an inch from the origin of the painted area.
class painter_surface : public page_surface {
 public:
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

 private:
  QPainter& painter_;
  qreal dots_per_x_, dots_per_y_;
};

}  // namespace

bool render_report(QPagedPaintDevice& device, const print_job& job) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  painter_surface surface(painter, device);
  job.start();
  while (job.print_page(surface)) {
    if (!device.newPage()) return false;
  }
  return painter.end();
}

bool write_report_pdf(const QString& path, const print_job& job) {
  QPdfWriter writer(path);
  writer.setCreator(QStringLiteral("Velmora"));
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
  return render_report(writer, job);
}

}  // namespace WFA
