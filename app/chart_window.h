// The chart window of the last calculation: haplotype frequencies, penetrances with their 95 %
// intervals, and the keyed-in genotype's diplotypes coloured by penetrance class with its onset
// probability. It draws a chart_data and nothing else, and saves the charts as PNG or PDF.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>

#include "risk/chart_data.h"
#include "desktop.h"

class QPushButton;
class QScrollArea;
class QWidget;

class QChart;
class QChartView;

namespace WFA {

// Colour of the diplotypes of each penetrance class, as 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 3> class_colours{0x4e79a7, 0xf28e2b, 0xe15759};

// Page of the charts, in pixels: three charts one under the other, each chart_width wide.
inline constexpr int chart_width = 960;
inline constexpr int penetrance_chart_height = 400;
inline constexpr int bar_chart_frame_height = 190;  // title, axis and legend of a bar chart
inline constexpr int bar_chart_row_height = 26;     // one bar
inline constexpr int chart_bar_limit = 40;          // bars drawn at most; the title tells the rest

// Height of a bar chart of `bars` bars (at least one row, at most chart_bar_limit rows).
int bar_chart_height(std::size_t bars);

// Penetrances with their intervals, then the keyed-in genotype's onset probability with its
// interval beside them. The caller owns the chart; patients' printed reports draw it too.
QChart* penetrance_chart(const velmora::chart_data& data);

class ChartWindow : public QDialog {
  Q_OBJECT

 public:
  explicit ChartWindow(Desktop& desktop, QWidget* parent = nullptr);
  ~ChartWindow() override;

  // Draws the charts of `data` anew; `caption` names the calculation (phenotype, sample ID).
  void show_data(const velmora::chart_data& data, const QString& caption);

  // The three charts as one picture, chart_width wide, as shown.
  QImage render_image();
  // Each chart on its own landscape A4 page, as vectors. False when the file cannot be written.
  bool write_pdf(const QString& path);
  bool write_png(const QString& path);

  QChartView* haplotype_view;
  QChartView* penetrance_view;
  QChartView* diplotype_view;
  QPushButton* png_button;
  QPushButton* pdf_button;
  QPushButton* close_button;

  void png_button_Click();
  void pdf_button_Click();

 private:
  void replace_chart(QChartView* view, QChart* chart, int height);

  Desktop& desktop_;
  QWidget* page_;
  QScrollArea* scroll_;
  QString caption_;
};

}  // namespace WFA
