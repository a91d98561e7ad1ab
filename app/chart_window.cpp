/*
 * Builds three Qt charts from one chart_data and shows them one under another on a page inside a
 * scroll area of a non-modal dialog: haplotype frequency bars, penetrance points with interval
 * bars, and the keyed-in genotype's diplotype bars stacked by penetrance class. show_data rebuilds
 * all three, hands each new chart to its view through replace_chart, and sizes the bar charts by
 * their row count with bar_chart_height. render_image and write_pdf draw that same page, so a
 * saved file holds whatever show_data drew last. The save buttons go through save_charts, which
 * asks the desktop for a path and reports a write that fails.
 */
#include "chart_window.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScatterSeries>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <set>

#include "base/c_format.h"
#include "text/cp932.h"
#include "text/jp_texts.h"
#include "messages.h"

using namespace velmora;

namespace WFA {

namespace {

// QString::fromStdString reads the bytes as UTF-8, so the labels and model in chart_data are taken
// as UTF-8, unlike the CP932 system texts that jp_line converts first.
QString from_utf8(const std::string& text) { return QString::fromStdString(text); }

// One line of a system text: the first non-empty line, blanks at both ends dropped.
QString jp_line(std::string_view cp932_text, int skip = 0) {
  // The CP932 text becomes UTF-8 and is then split on CRLF only; empty lines are dropped before
  // `skip` counts, and QStringList::value gives an empty string when there are fewer lines than
  // `skip` + 1.
  const QStringList lines = QString::fromStdString(cp932_to_utf8(cp932_text))
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  return lines.value(skip).trimmed();
}

// Every chart text asks for the same font family at a given point size; where that family is not
// installed, Qt picks a substitute.
QFont chart_font(qreal points, bool bold = false) {
  QFont font(QStringLiteral("IPAPGothic"));
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

constexpr qreal title_points = 11;
constexpr qreal label_points = 9;
// With the categories at x = 0, 1, 2 and so on, the caps of the bar at category 2 run from 1.88 to
// 2.12.
constexpr double error_cap_half_width = 0.12;  // in category widths
const QColor estimate_colour(0x1f, 0x3a, 0x5f);
const QColor keyed_in_colour(0xc0, 0x39, 0x2b);
const QColor bar_colour(0x4e, 0x79, 0xa7);

// The class is clamped into the table, so a class below 0 takes the first colour and any class
// past the end takes the last; QColor::fromRgb ignores the alpha byte of a QRgb, so the colour is
// opaque.
QColor class_colour(int c) {
  const auto index =
      static_cast<std::size_t>(std::clamp(c, 0, static_cast<int>(class_colours.size()) - 1));
  return QColor::fromRgb(static_cast<QRgb>(class_colours[index]));
}

// Axis categories must differ; texts that coincide (a one-allele locus typed as unknown) get
// invisible zero-width spaces until they do.
QStringList distinct(const QStringList& labels) {
  QStringList out;
  std::set<QString> seen;
  // A label already seen gets one more zero-width space per try: three labels "A" become "A", "A"
  // with one space and "A" with two.
  for (QString label : labels) {
    while (!seen.insert(label).second) label += QChar(0x200B);
    out.push_back(label);
  }
  return out;
}

// The chart is returned unowned; replace_chart hands it to a view, which owns it from then on.
QChart* new_chart(const QString& title) {
  auto* chart = new QChart;
  chart->setTitle(title);
  chart->setTitleFont(chart_font(title_points, true));
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->legend()->setFont(chart_font(label_points));
  chart->setMargins(QMargins(8, 4, 16, 4));
  return chart;
}

// The top is 1.1 times `largest`, kept within 0.05 and 1: largest 0.3 gives 0.33 before nice
// numbers round it outward, 0 gives 0.05, and 0.95 gives 1. Nice numbers can still push the top
// past 1, so it is brought back to 1.
QValueAxis* probability_axis(const QString& title, double largest) {
  auto* axis = new QValueAxis;
  axis->setTitleText(title);
  axis->setTitleFont(chart_font(label_points));
  axis->setLabelsFont(chart_font(label_points));
  axis->setLabelFormat(QStringLiteral("%.2f"));
  axis->setRange(0.0, std::clamp(largest * 1.1, 0.05, 1.0));
  axis->applyNiceNumbers();
  if (axis->max() > 1.0) axis->setMax(1.0);
  return axis;
}

QBarCategoryAxis* category_axis(const QStringList& labels) {
  auto* axis = new QBarCategoryAxis;
  axis->append(distinct(labels));
  axis->setLabelsFont(chart_font(label_points));
  return axis;
}

// The rows a bar chart draws: the first chart_bar_limit, with the count in the title when more.
QString bar_title(const QString& title, std::size_t total) {
  // With 55 rows the title gets the note for 40 shown of 55; 40 rows or fewer leave it unchanged.
  if (total <= static_cast<std::size_t>(chart_bar_limit)) return title;
  return title + QStringLiteral(" ") +
         messages::more_bars_than_shown(chart_bar_limit, static_cast<int>(total));
}

// The count actually drawn, matching bar_title's note: 55 gives 40 and 12 gives 12.
std::size_t drawn(std::size_t total) {
  return std::min(total, static_cast<std::size_t>(chart_bar_limit));
}

// Horizontal bars with their values at their ends, the values along the bottom from 0 to a
// little over `largest`, the categories (`labels`, bottom row first) on the left.
void add_bars(QChart* chart, QAbstractBarSeries* series, const QStringList& labels,
              const QString& value_title, double largest) {
  // Bars fill 0.7 of their category's height, and each value prints just past its bar's end with
  // up to four digits.
  series->setBarWidth(0.7);
  series->setLabelsVisible(true);
  series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
  series->setLabelsFormat(QStringLiteral("@value"));
  series->setLabelsPrecision(4);
  // The series is added to the chart, and both axes too, before the series is attached to either
  // axis, as Qt Charts requires.
  chart->addSeries(series);
  QValueAxis* values = probability_axis(value_title, largest);
  QBarCategoryAxis* names = category_axis(labels);
  chart->addAxis(values, Qt::AlignBottom);
  chart->addAxis(names, Qt::AlignLeft);
  series->attachAxis(values);
  series->attachAxis(names);
}

// Haplotype frequencies, rank 1 at the top.
QChart* haplotype_chart(const chart_data& data) {
  // Only the first chart_bar_limit labels are drawn, but the title counts them all. Each label is
  // read with the frequency of the same index, so there must be at least as many frequencies as
  // drawn labels.
  const std::size_t n = drawn(data.haplotype_labels.size());
  QChart* chart = new_chart(bar_title(jp_line(jp::frequency_title), data.haplotype_labels.size()));
  auto* set = new QBarSet(messages::frequency_axis());
  set->setColor(bar_colour);
  set->setLabelColor(Qt::black);
  set->setLabelFont(chart_font(label_points));
  QStringList labels;
  for (std::size_t i = n; i-- > 0;) {  // the category axis runs upwards
    labels.push_back(from_utf8(data.haplotype_labels[i]));
    set->append(data.haplotype_frequencies[i]);
  }
  auto* series = new QHorizontalBarSeries;
  series->append(set);
  // The front frequency sets the axis top, which fits every bar only while the frequencies run in
  // rank order, largest first; with no haplotypes the top falls to the 0.05 floor.
  const double largest =
      data.haplotype_frequencies.empty() ? 0.0 : data.haplotype_frequencies.front();
  add_bars(chart, series, labels, messages::frequency_axis(), largest);
  // There is only one set, named like the value axis, so the legend is hidden.
  chart->legend()->hide();
  return chart;
}

// An I-shaped error bar at category x from lower to upper.
QLineSeries* error_bar(double x, double lower, double upper, const QColor& colour) {
  // The six points make one polyline: along the lower cap, back to its middle, up the stem, to the
  // upper cap's left end and along it. At x = 2 from 0.1 to 0.3 the points are (1.88, 0.1), (2.12,
  // 0.1), (2, 0.1), (2, 0.3), (1.88, 0.3) and (2.12, 0.3).
  auto* bar = new QLineSeries;
  const double w = error_cap_half_width;
  for (const QPointF& point : {QPointF(x - w, lower), QPointF(x + w, lower), QPointF(x, lower),
                               QPointF(x, upper), QPointF(x - w, upper), QPointF(x + w, upper)})
    bar->append(point);
  QPen pen(colour);
  pen.setWidthF(2.0);
  bar->setPen(pen);
  return bar;
}

// Four decimals each: 0.25 with bounds 0.1 and 0.4 reads "0.2500 (0.1000 - 0.4000)"; trimmed drops
// any blanks the field widths add at the ends.
QString estimate_text(double value, double lower, double upper) {
  return QString::fromStdString(c_format("%6.4f (%6.4f - %6.4f)", value, lower, upper)).trimmed();
}

}  // namespace

// Makes one point per penetrance class, in class order, then the keyed-in risk last, so the
// keyed-in point always sits right of the classes. A point's x is its index in `points`, which is
// also its category's index. The penetrances and their bounds are read at each label's index, so
// they must be at least as long as the labels.
QChart* penetrance_chart(const chart_data& data) {
  QString title = jp_line(jp::penetrance_title);
  // The model follows the title after a full-width space; with no model the title is the system
  // text alone.
  if (!data.model.empty()) title += QStringLiteral("　") + from_utf8(data.model);
  QChart* chart = new_chart(title);

  struct point {
    QString label;
    double value, lower, upper;
    bool keyed_in;
    bool estimable;  // else its category says so and shows no number
  };
  std::vector<point> points;
  for (std::size_t c = 0; c < data.penetrance_labels.size(); ++c)
    points.push_back({from_utf8(data.penetrance_labels[c]), data.penetrances[c],
                      data.penetrance_lower[c], data.penetrance_upper[c], false,
                      class_estimable(data, c)});
  points.push_back({messages::keyed_in_risk_label(), data.subject_risk, data.subject_risk_lower,
                    data.subject_risk_upper, true, keyin_estimable(data)});

  auto* estimates = new QScatterSeries;
  estimates->setName(messages::penetrance_legend());
  estimates->setColor(estimate_colour);
  estimates->setBorderColor(estimate_colour);
  estimates->setMarkerSize(11);
  auto* keyed_in = new QScatterSeries;
  keyed_in->setName(messages::keyed_in_risk_label());
  keyed_in->setColor(keyed_in_colour);
  keyed_in->setBorderColor(keyed_in_colour);
  keyed_in->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
  keyed_in->setMarkerSize(11);

  QStringList labels;
  std::vector<QLineSeries*> bars;
  double largest = 0.0;
  // A point that cannot be estimated still takes its category, with no marker and no bar, so later
  // indices stay equal to their categories: with class 2 not estimable, markers fall at 0 and 1,
  // and at 3 for the keyed-in risk.
  for (std::size_t i = 0; i < points.size(); ++i) {
    const point& p = points[i];
    if (!p.estimable) {
      labels.push_back(p.label + QStringLiteral("<br>推定不能"));
      continue;
    }
    labels.push_back(p.label + QStringLiteral("<br>") + estimate_text(p.value, p.lower, p.upper));
    (p.keyed_in ? keyed_in : estimates)->append(static_cast<double>(i), p.value);
    bars.push_back(error_bar(static_cast<double>(i), p.lower, p.upper,
                             p.keyed_in ? keyed_in_colour : estimate_colour));
    // Upper bounds count toward the axis top so that every interval bar fits; points that cannot
    // be estimated do not count, and with none estimable the top is 0.05.
    largest = std::max({largest, p.value, p.upper});
  }

  QValueAxis* values = probability_axis(messages::probability_axis(), largest);
  QBarCategoryAxis* names = category_axis(labels);
  chart->addAxis(names, Qt::AlignBottom);
  chart->addAxis(values, Qt::AlignLeft);
  // Each error bar is a series of its own, attached to both axes like the markers.
  for (QLineSeries* bar : bars) {
    chart->addSeries(bar);
    bar->attachAxis(names);
    bar->attachAxis(values);
  }
  // Both scatter series are added even when one has no points, so the legend keeps the same two
  // entries.
  for (QScatterSeries* series : {estimates, keyed_in}) {
    chart->addSeries(series);
    series->attachAxis(names);
    series->attachAxis(values);
  }
  // Each error bar would otherwise put an unnamed marker in the legend; hiding them leaves only
  // the two scatter series there.
  for (QLineSeries* bar : bars)
    for (QLegendMarker* marker : chart->legend()->markers(bar)) marker->setVisible(false);
  chart->legend()->setAlignment(Qt::AlignBottom);
  return chart;
}

namespace {

// The keyed-in genotype's diplotypes, largest first, one bar colour per penetrance class.
QChart* diplotype_chart(const chart_data& data) {
  // c_format fills the CP932 format jp::risk_line with the risk, the number 95 and the two bounds,
  // in that order, before the text becomes UTF-8; blanks at both ends are then trimmed.
  const std::size_t n = drawn(data.diplotype_labels.size());
  const QString risk =
      QString::fromStdString(
          cp932_to_utf8(c_format(jp::risk_line, data.subject_risk, 95, data.subject_risk_lower,
                                 data.subject_risk_upper)))
          .trimmed();
  // The title is rich text: a centred paragraph with the heading, carrying bar_title's note, above
  // the risk line.
  QChart* chart = new_chart(
      QStringLiteral("<p align=\"center\">%1<br>%2</p>")
          .arg(bar_title(jp_line(jp::breakdown_head), data.diplotype_labels.size()), risk));

  // One stacked set per class that occurs, in class order; a bar has its value in its own class
  // only.
  std::set<int> classes(data.diplotype_classes.begin(),
                        data.diplotype_classes.begin() + static_cast<std::ptrdiff_t>(n));
  // Classes are gathered from the drawn bars only, so a class seen only past chart_bar_limit adds
  // no set. Every set has a value at every bar, zero outside its class, so each stacked bar shows
  // one coloured part: classes 0, 2, 0 make two sets, class 0's with values at the first and third
  // bars and class 2's at the second.
  auto* series = new QHorizontalStackedBarSeries;
  QStringList labels;
  // With an allele table each bar says its allele names and class beside its haplotypes.
  const bool named = data.diplotype_names.size() == data.diplotype_labels.size();
  // Labels run bottom to top, as in the haplotype chart. With names, phenotype_classes is read at
  // each drawn index too, so it must be at least as long as the drawn bars.
  for (std::size_t i = n; i-- > 0;)
    labels.push_back(from_utf8(named ? data.diplotype_labels[i] + "  " + data.diplotype_names[i] + " " +
                                           data.phenotype_classes[i]
                                     : data.diplotype_labels[i]));
  // A class that has a penetrance label is named by it in the legend; a class past the labels
  // takes messages::penetrance_class. darker(130) divides the brightness by 1.3 for the border.
  for (int c : classes) {
    const QString name = static_cast<std::size_t>(c) < data.penetrance_labels.size()
                             ? from_utf8(data.penetrance_labels[static_cast<std::size_t>(c)])
                             : messages::penetrance_class(c);
    auto* set = new QBarSet(name);
    set->setColor(class_colour(c));
    set->setBorderColor(class_colour(c).darker(130));
    set->setLabelColor(Qt::black);
    set->setLabelFont(chart_font(label_points));
    for (std::size_t i = n; i-- > 0;)
      set->append(data.diplotype_classes[i] == c ? data.diplotype_probabilities[i] : 0.0);
    series->append(set);
  }
  // The first probability sets the axis top, which holds every bar because the diplotypes come
  // largest first.
  const double largest =
      data.diplotype_probabilities.empty() ? 0.0 : data.diplotype_probabilities.front();
  add_bars(chart, series, labels, messages::diplotype_probability_axis(), largest);
  chart->legend()->setAlignment(Qt::AlignBottom);
  return chart;
}

}  // namespace

// No bars still give one row, and more than chart_bar_limit give chart_bar_limit rows: 0 bars make
// 216 pixels, 10 make 450 and 100 make 1230.
int bar_chart_height(std::size_t bars) {
  const int rows =
      static_cast<int>(std::clamp(bars, std::size_t{1}, static_cast<std::size_t>(chart_bar_limit)));
  return bar_chart_frame_height + bar_chart_row_height * rows;
}

// The page keeps its views at fixed sizes inside a scroll area that does not resize it, so the
// charts scroll rather than shrink. The window is non-modal and can stay open beside the main
// window.
ChartWindow::ChartWindow(Desktop& desktop, QWidget* parent) : QDialog(parent), desktop_(desktop) {
  setObjectName(QStringLiteral("chartWindow"));
  setWindowTitle(messages::charts_title(QString()));
  setModal(false);
  setSizeGripEnabled(true);
  setFont(chart_font(label_points));

  page_ = new QWidget;
  auto* charts = new QVBoxLayout(page_);
  charts->setContentsMargins(0, 0, 0, 0);
  charts->setSpacing(0);
  // The three views are set up alike through pointers to the members and stacked with no gaps.
  for (QChartView** view : {&haplotype_view, &penetrance_view, &diplotype_view}) {
    *view = new QChartView;
    (*view)->setRenderHint(QPainter::Antialiasing);
    (*view)->setFrameShape(QFrame::NoFrame);
    charts->addWidget(*view);
  }
  haplotype_view->setObjectName(QStringLiteral("haplotypeChart"));
  penetrance_view->setObjectName(QStringLiteral("penetranceChart"));
  diplotype_view->setObjectName(QStringLiteral("diplotypeChart"));

  scroll_ = new QScrollArea;
  scroll_->setWidget(page_);
  // Not resizable: the page keeps the size that adjustSize derives from the views' fixed sizes.
  scroll_->setWidgetResizable(false);
  scroll_->setBackgroundRole(QPalette::Base);

  png_button = new QPushButton(messages::save_png_button());
  pdf_button = new QPushButton(messages::save_pdf_button());
  close_button = new QPushButton(messages::close_button());
  png_button->setObjectName(QStringLiteral("pngButton"));
  pdf_button->setObjectName(QStringLiteral("pdfButton"));
  close_button->setObjectName(QStringLiteral("closeButton"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(png_button);
  buttons->addWidget(pdf_button);
  buttons->addStretch();
  buttons->addWidget(close_button);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll_);
  layout->addLayout(buttons);

  connect(png_button, &QPushButton::clicked, this, &ChartWindow::png_button_Click);
  connect(pdf_button, &QPushButton::clicked, this, &ChartWindow::pdf_button_Click);
  connect(close_button, &QPushButton::clicked, this, &QDialog::close);

  // Empty data gives each view a chart before the first calculation, so replace_chart always has a
  // chart of the view's own to delete later. The extra 40 pixels beside chart_width leave room for
  // the frame and the scroll bar.
  show_data(chart_data{}, QString());
  resize(chart_width + 40, 760);
}

ChartWindow::~ChartWindow() = default;

// Fixing the view's size lets page_->adjustSize add up the three heights; the old chart is deleted
// only after the view has let go of it.
void ChartWindow::replace_chart(QChartView* view, QChart* chart, int height) {
  QChart* old = view->chart();
  view->setChart(chart);  // the view owns the new chart and lets go of the old one
  delete old;
  view->setFixedSize(chart_width, height);
}

// Each call builds all three charts afresh, whatever changed; adjustSize afterwards is needed
// because the scroll area does not resize the page itself.
void ChartWindow::show_data(const chart_data& data, const QString& caption) {
  caption_ = caption;
  setWindowTitle(messages::charts_title(caption));
  replace_chart(haplotype_view, haplotype_chart(data),
                bar_chart_height(data.haplotype_labels.size()));
  replace_chart(penetrance_view, penetrance_chart(data), penetrance_chart_height);
  replace_chart(diplotype_view, diplotype_chart(data),
                bar_chart_height(data.diplotype_labels.size()));
  page_->adjustSize();
}

// The picture is the page at its current size on white: bar charts of 10 and 5 bars give 960 by
// 450 + 400 + 320 = 1170 pixels.
QImage ChartWindow::render_image() {
  page_->adjustSize();
  QImage image(page_->size(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  page_->render(&painter);
  return image;
}

// False when QImage::save fails, as for a path that cannot be written.
bool ChartWindow::write_png(const QString& path) { return render_image().save(path, "PNG"); }

// At 96 dots per inch the views' pixel sizes carry over as device units. A landscape A4 page less
// its 10 mm margins is about 1047 by 718 units; each chart is scaled by the smaller ratio so it
// fits whole, so a 960 by 1230 chart scales by 0.58 and a 960 by 400 chart by 1.09.
bool ChartWindow::write_pdf(const QString& path) {
  QPdfWriter writer(path);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageOrientation(QPageLayout::Landscape);
  writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
  writer.setResolution(96);
  writer.setTitle(windowTitle());
  writer.setCreator(QStringLiteral("Velmora"));
  QPainter painter;
  if (!painter.begin(&writer)) return false;
  page_->adjustSize();
  const QRect area = painter.viewport();
  bool first = true;
  for (QChartView* view : {haplotype_view, penetrance_view, diplotype_view}) {
    // A new page before each chart after the first gives three pages; a page that cannot be
    // started ends the write with false.
    if (!first && !writer.newPage()) return false;
    first = false;
    const QSize size = view->size();
    const double scale = std::min(static_cast<double>(area.width()) / size.width(),
                                  static_cast<double>(area.height()) / size.height());
    view->render(&painter, QRectF(0, 0, size.width() * scale, size.height() * scale),
                 QRect(QPoint(0, 0), size));
  }
  // The result of end tells whether the PDF was finished.
  return painter.end();
}

// Asks the desktop for a file name and writes the charts there; a failure is told.
template <typename Writer>
void save_charts(Desktop& desktop, const QString& title, const QString& suggested,
                 const QString& filter, Writer write) {
  // The suggested name is offered in the current directory. An empty path means the user
  // cancelled, and only a write that returns false brings up the message.
  const QString path = desktop.choose_save_file(title, QDir::current().filePath(suggested), filter);
  if (path.isEmpty()) return;  // cancelled
  if (!write(path))
    desktop.message_box(messages::file_not_written(path), QString(), message_buttons::ok);
}

void ChartWindow::png_button_Click() {
  save_charts(desktop_, messages::save_png_title(), QStringLiteral("charts.png"),
              QStringLiteral("PNG (*.png)"),
              [this](const QString& path) { return write_png(path); });
}

void ChartWindow::pdf_button_Click() {
  save_charts(desktop_, messages::save_charts_pdf_title(), QStringLiteral("charts.pdf"),
              QStringLiteral("PDF (*.pdf)"),
              [this](const QString& path) { return write_pdf(path); });
}

}  // namespace WFA
