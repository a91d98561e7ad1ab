#include "patient_report_page.h"

#include <QChart>
#include <QGraphicsScene>
#include <QPainter>

#include <memory>

#include "base/c_format.h"
#include "risk/class_support.h"
#include "chart_window.h"

using namespace velmora;

namespace WFA {

namespace {

// Layout in hundredths of an inch on A4 (827 x 1169).
constexpr int left = 70, right = 757, width = right - left;
constexpr int locus_columns = 4;
constexpr int row_step = 16;
constexpr int breakdown_probability_x = 110, breakdown_diplotype_x = 260;
// The chart is laid out as in the chart window, then scaled to the page's width.
constexpr int chart_height = width * penetrance_chart_height / chart_width;

// One face for everything, as the chart's: each face a PDF embeds costs as much again to write.
QFont gothic(qreal points, bool bold = false) {
  QFont font(QStringLiteral("IPAPGothic"));
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

QString utf8(const std::string& text) { return QString::fromStdString(text); }

QString interval(double lower, double upper) {
  return utf8(c_format("95%%信頼区間 %6.4f - %6.4f", lower, upper));
}

// "：0.0727（95%信頼区間 ...、対象者 期待値 180.0 人）", marked when few subjects inform the
// class, and "：推定不能（...）" in place of the number when none does.
QString penetrance_text(const chart_data& f, std::size_t c) {
  const QString estimate = utf8(c_format("：%6.4f（", f.penetrances[c])) +
                           interval(f.penetrance_lower[c], f.penetrance_upper[c]);
  if (c >= f.penetrance_subjects.size()) return estimate + QStringLiteral("）");
  const double subjects = f.penetrance_subjects[c];
  const QString count = utf8(c_format("対象者 期待値 %.1f 人", subjects));
  switch (support_of({subjects, 0.0})) {
    case class_support::not_estimable:
      return QStringLiteral("：推定不能（") + count + QStringLiteral("）");
    case class_support::thin:
      return estimate + QStringLiteral("、") + count + QStringLiteral("、少数）");
    case class_support::informed:
      break;
  }
  return estimate + QStringLiteral("、") + count + QStringLiteral("）");
}

// What the figure says and what it does not, for the clinic.
QString meaning(const chart_data& f) {
  return QStringLiteral(
             "この発症確率は、上記データファイルの対象者（発症 %1 人、非発症 %2 人）から推定した"
             "ハプロタイプ頻度と浸透率にもとづき、この検体と同じ遺伝子型をもつ人が発症する確率を"
             "推定したものです。95%信頼区間は、対象者の数が限られることによる推定の不確かさの幅を"
             "示します。集団のデータからの統計的な推定であり、この検体の方が発症するかどうかを"
             "決めるものではありません。遺伝子型以外の要因（年齢、併用薬、合併症、生活習慣など）は"
             "考慮していません。診断や治療の判断は、臨床所見とあわせて医師が行ってください。")
      .arg(f.affected)
      .arg(f.unaffected);
}

// The page from the top; returns the height used below `y` by a heading and a rule under it.
int heading(page_surface& page, const QString& text, int y) {
  page.draw_text(text, gothic(11, true), left, y);
  page.draw_line(left, y + 20, right, y + 20);
  return 26;
}

void draw_page(page_surface& page, const patient_report& r) {
  const chart_data& f = r.figures;
  int y = 50;
  page.draw_text(QStringLiteral("遺伝的リスク報告書"), gothic(16, true), left, y);
  page.draw_text(QStringLiteral("作成日 ") + utf8(r.date), gothic(9), 590, y);
  page.draw_text(QStringLiteral("Velmora ") + utf8(r.version), gothic(9), 590, y + 16);
  y += 40;
  page.draw_line(left, y, right, y);
  y += 10;
  page.draw_text(QStringLiteral("検体ID：") + utf8(r.sample_id), gothic(11), left, y);
  page.draw_text(QStringLiteral("表現型：") + utf8(r.phenotype), gothic(11), left, y + 22);
  y += 56;

  page.draw_text(QStringLiteral("発症確率"), gothic(12, true), left, y);
  if (r.withheld.empty()) {
    page.draw_text(utf8(r.risk), gothic(34, true), left, y + 20);
    page.draw_text(QStringLiteral("95%信頼区間 ") + utf8(r.lower) + QStringLiteral(" - ") +
                       utf8(r.upper),
                   gothic(16), left + 250, y + 40);
  } else {
    page.draw_text(QStringLiteral("推定不能"), gothic(34, true), left, y + 20);
    page.draw_text_block(utf8(r.withheld), gothic(9), left + 250, y + 26, width - 250);
  }
  y += 78;
  // What the number is relative to, and a class it rests on that few subjects inform.
  for (const std::string* line : {&r.basis, &r.caution}) {
    if (line->empty()) continue;
    y += page.draw_text_block(utf8(*line), gothic(9), left, y, width) + 4;
  }
  y += 12;

  y += heading(page, QStringLiteral("使用した遺伝子型"), y);
  for (std::size_t k = 0; k < r.loci.size(); ++k) {
    const int column = static_cast<int>(k % locus_columns), row = static_cast<int>(k / locus_columns);
    page.draw_text(utf8(r.loci[k].name + " " + r.loci[k].genotype), gothic(9),
                   left + column * (width / locus_columns), y + row * row_step);
  }
  y += static_cast<int>((r.loci.size() + locus_columns - 1) / locus_columns) * row_step;
  if (!r.diplotype_name.empty()) {
    // The breakdown's first row; its probability when the genotype allows others.
    const std::string probability =
        f.diplotype_probabilities.size() > 1 ? c_format("（確率 %.4f）", f.diplotype_probabilities.front()) : "";
    page.draw_text(QStringLiteral("推定ディプロタイプ：") +
                       utf8(r.diplotype_name + "  " + r.phenotype_class + probability),
                   gothic(9), left, y);
    y += row_step;
  }
  y += 12;

  // The rows of the risk text's breakdown, each column at its place.
  y += heading(page, QStringLiteral("ディプロタイプ内訳"), y);
  const auto columns = [&page, y = &y](const QString& risk, const QString& probability,
                                       const QString& diplotype) {
    page.draw_text(risk, gothic(9), left + 12, *y);
    page.draw_text(probability, gothic(9), left + breakdown_probability_x, *y);
    page.draw_text(diplotype, gothic(9), left + breakdown_diplotype_x, *y);
    *y += row_step;
  };
  columns(QStringLiteral("発症確率"), QStringLiteral("ディプロタイプ形頻度"), QStringLiteral("ディプロタイプ形"));
  const std::size_t rows = f.diplotype_labels.size();
  for (std::size_t i = 0; i < rows && i < report_breakdown_rows; ++i) {
    const auto c = static_cast<std::size_t>(f.diplotype_classes[i]);
    const double penetrance = c < f.penetrances.size() ? f.penetrances[c] : 0.0;
    columns(class_estimable(f, c) ? utf8(c_format("%6.4f", penetrance)) : QStringLiteral("推定不能"),
            utf8(c_format("%6.4f", f.diplotype_probabilities[i])), utf8(f.diplotype_labels[i]));
  }
  if (rows > report_breakdown_rows) {
    page.draw_text(QStringLiteral("ほか %1 件のディプロタイプ（全 %2 件）").arg(rows - report_breakdown_rows).arg(rows),
                   gothic(9), left, y);
    y += row_step;
  }
  y += 12;

  y += heading(page, QStringLiteral("推定の根拠"), y);
  page.draw_text(QStringLiteral("対象者：発症 %1 人、非発症 %2 人、不明 %3 人")
                     .arg(f.affected)
                     .arg(f.unaffected)
                     .arg(f.unknown_phenotype),
                 gothic(9), left, y);
  y += row_step;
  page.draw_text(utf8(f.model.empty() ? "遺伝形式：なし" : f.model) +
                     QStringLiteral("　標的ハプロタイプ：") + utf8(f.target),
                 gothic(9), left, y);
  y += row_step;
  for (std::size_t c = 0; c < f.penetrances.size(); ++c, y += row_step)
    page.draw_text(QStringLiteral("浸透率 ") + utf8(f.penetrance_labels[c]) + penetrance_text(f, c),
                   gothic(9), left, y);
  y += 6;

  page.draw_graphics(left, y, width, chart_height, [&f](QPainter& painter, const QRectF& target) {
    QGraphicsScene scene;
    QChart* chart = penetrance_chart(f);
    scene.addItem(chart);  // the scene owns the chart
    chart->resize(chart_width, penetrance_chart_height);
    scene.render(&painter, target, QRectF(0, 0, chart_width, penetrance_chart_height));
  });
  y += chart_height + 10;

  page.draw_text(QStringLiteral("データファイル：") + utf8(r.data_file), gothic(8), left, y);
  page.draw_text(QStringLiteral("SHA-256：") + utf8(r.data_sha256), gothic(8), left, y + 14);
  y += 36;
  page.draw_text_block(meaning(f), gothic(9), left, y, width);
}

}  // namespace

print_job patient_report_job(const patient_report& report) {
  auto kept = std::make_shared<const patient_report>(report);
  return {[] {},
          [kept](page_surface& page) {
            draw_page(page, *kept);
            return false;
          }};
}

}  // namespace WFA
