#include "patient_report_page.h"

#include <QChart>
#include <QGraphicsScene>
#include <QPainter>

#include <algorithm>
#include <functional>
#include <memory>

#include "base/c_format.h"
#include "risk/class_support.h"
#include "risk/risk_report.h"
#include "chart_window.h"

using namespace velmora;

namespace WFA {

namespace {

// Layout in hundredths of an inch on A4 (827 x 1169).
constexpr int left = 70, right = 757, width = right - left;
constexpr int top = 50, bottom = 1080, page_number_y = 1110;
constexpr int locus_columns = 4;
constexpr int row_step = 16;
constexpr int breakdown_probability_x = 110, breakdown_diplotype_x = 260;
constexpr int half = width / 2, label_width = 80;
// The chart is laid out as in the chart window, then scaled to this width of the page.
constexpr int chart_page_width = width * 3 / 4;
constexpr int chart_height = chart_page_width * penetrance_chart_height / chart_width;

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

// "12.3 %", and two decimals below 1 % so that a small risk does not read as none.
QString percent(double fraction) {
  const double p = fraction * 100.0;
  return utf8(c_format(p < 1.0 ? "%.2f %%" : "%.1f %%", p));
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

// The report laid out from the top down over as many pages as it needs; only the page `shown`
// is drawn (none when 0, which counts the pages). A unit that does not fit below the last one
// starts the next page, under a line that names the sample again.
class page_flow {
 public:
  page_flow(page_surface& surface, const patient_report& r, int shown)
      : surface_(surface), report_(r), shown_(shown) {}

  int y = top;
  int page() const { return page_; }
  bool shown() const { return page_ == shown_; }

  // Goes on to the next page unless `height` fits on this one; true when it did.
  bool keep(int height) {
    if (y + height <= bottom) return false;
    ++page_;
    y = top;
    text(QStringLiteral("検体ID：") + utf8(report_.sample_id) + QStringLiteral("　表現型：") +
             utf8(report_.phenotype) + QStringLiteral("（続き）"),
         gothic(9), left, y);
    line(left, y + 18, right, y + 18);
    y += 30;
    return true;
  }

  void text(const QString& t, const QFont& font, int x, int at) {
    if (shown()) surface_.draw_text(t, font, x, at);
  }
  int block_height(const QString& t, const QFont& font, int w) { return surface_.text_block_height(t, font, w); }
  void block(const QString& t, const QFont& font, int x, int at, int w) {
    if (shown()) surface_.draw_text_block(t, font, x, at, w);
  }
  // A paragraph of the full width at y, kept on one page.
  void paragraph(const QString& t, const QFont& font, int gap_after) {
    const int h = block_height(t, font, width);
    keep(h);
    block(t, font, left, y, width);
    y += h + gap_after;
  }
  void line(int x1, int y1, int x2, int y2) {
    if (shown()) surface_.draw_line(x1, y1, x2, y2);
  }
  void graphics(int x, int at, int w, int h, const std::function<void(QPainter&, const QRectF&)>& paint) {
    if (shown()) surface_.draw_graphics(x, at, w, h, paint);
  }

 private:
  page_surface& surface_;
  const patient_report& report_;
  const int shown_;
  int page_ = 1;
};

// A heading with a rule under it, kept on one page with `next` more height below it.
void heading(page_flow& flow, const QString& text, int next) {
  flow.keep(26 + next);
  flow.text(text, gothic(11, true), left, flow.y);
  flow.line(left, flow.y + 20, right, flow.y + 20);
  flow.y += 26;
}

// "label：value" in a column of `column_width` at x, wrapped in it; an empty value is a ruled
// line to fill in. Returns the height taken.
int labelled(page_flow& flow, const QString& label, const std::string& value, int x, int column_width, bool draw) {
  const QFont font = gothic(9);
  const int value_width = column_width - label_width - 12;
  if (value.empty()) {
    if (draw) {
      flow.text(label + QStringLiteral("："), font, x, flow.y);
      flow.line(x + label_width, flow.y + 15, x + column_width - 12, flow.y + 15);
    }
    return 20;
  }
  const int h = std::max(flow.block_height(utf8(value), font, value_width), row_step) + 4;
  if (draw) {
    flow.text(label + QStringLiteral("："), font, x, flow.y);
    flow.block(utf8(value), font, x + label_width, flow.y, value_width);
  }
  return h;
}

// Two labelled fields side by side, kept on one page.
void field_pair(page_flow& flow, const QString& label1, const std::string& value1, const QString& label2,
                const std::string& value2) {
  const int h = std::max(labelled(flow, label1, value1, left, half, false),
                         labelled(flow, label2, value2, left + half, half, false));
  flow.keep(h);
  labelled(flow, label1, value1, left, half, true);
  labelled(flow, label2, value2, left + half, half, true);
  flow.y += h;
}

void draw_head(page_flow& flow, const patient_report& r) {
  int& y = flow.y;
  flow.text(QStringLiteral("遺伝的リスク報告書"), gothic(16, true), left, y);
  flow.text(QStringLiteral("作成日 ") + utf8(r.date), gothic(9), 590, y);
  flow.text(QStringLiteral("Velmora ") + utf8(r.version), gothic(9), 590, y + 16);
  y += 40;
  flow.line(left, y, right, y);
  y += 10;
  if (!r.description.empty()) {
    flow.text(utf8(r.description), gothic(12, true), left, y);
    y += 26;
  }
  // The allele names and the class they predict beside the sample, when an allele table gave them.
  flow.text(QStringLiteral("検体ID：") + utf8(r.sample_id), gothic(11), left, y);
  if (!r.diplotype_name.empty())
    flow.text(QStringLiteral("ディプロタイプ ") + utf8(r.diplotype_name), gothic(11), left + half, y);
  flow.text(QStringLiteral("表現型：") + utf8(r.phenotype), gothic(11), left, y + 22);
  if (!r.phenotype_class.empty())
    flow.text(QStringLiteral("推定表現型 ") + utf8(r.phenotype_class), gothic(11), left + half, y + 22);
  y += 50;
  const report_settings& s = r.settings;
  field_pair(flow, QStringLiteral("検査施設"), s.laboratory, QStringLiteral("所在地"), s.address);
  field_pair(flow, QStringLiteral("検査法"), s.method, QStringLiteral("検体"), s.specimen);
  y += 12;
}

// The onset probability as a percentage with its interval, the table's values, the rate of the
// cohort it was estimated in and what it rests on; 推定不能 and why when its class is not
// estimable, with no number of the patient at all.
void draw_risk(page_flow& flow, const patient_report& r) {
  int& y = flow.y;
  flow.text(QStringLiteral("発症確率"), gothic(12, true), left, y);
  if (r.withheld.empty()) {
    flow.text(percent(r.onset), gothic(34, true), left, y + 20);
    flow.text(QStringLiteral("（95 % 信頼区間 ") + percent(r.onset_lower).chopped(2) + QStringLiteral("–") +
                  percent(r.onset_upper) + QStringLiteral("）"),
              gothic(14), left + 250, y + 40);
    y += 78;
    flow.text(QStringLiteral("結果表の値 ") + utf8(r.risk) + QStringLiteral("（95%信頼区間 ") + utf8(r.lower) +
                  QStringLiteral(" - ") + utf8(r.upper) + QStringLiteral("）"),
              gothic(9), left, y);
    y += row_step + 4;
  } else {
    flow.text(QStringLiteral("推定不能"), gothic(34, true), left, y + 20);
    flow.block(utf8(r.withheld), gothic(9), left + 250, y + 26, width - 250);
    y += 78;
  }
  const chart_data& f = r.figures;
  flow.paragraph(QStringLiteral("比較：データファイルの対象者の発症割合 ") + percent(r.cohort_rate) +
                     QStringLiteral("（発症 %1 人、非発症 %2 人。集団の発症率ではありません）")
                         .arg(f.affected)
                         .arg(f.unaffected),
                 gothic(9), 2);
  if (r.prevalence > 0.0 && r.withheld.empty())
    flow.paragraph(QStringLiteral("集団の有病率 ") + utf8(c_format("%g %%", r.prevalence * 100.0)) +
                       QStringLiteral("：発症確率はこの有病率の集団に補正した値です"),
                   gothic(9), 2);
  y += 4;
  // What the number is relative to, and a class it rests on that few subjects inform.
  for (const std::string* line : {&r.basis, &r.caution})
    if (!line->empty()) flow.paragraph(utf8(*line), gothic(9), 4);
  y += 12;
}

void draw_genotype(page_flow& flow, const patient_report& r) {
  const int rows = static_cast<int>((r.loci.size() + locus_columns - 1) / locus_columns);
  heading(flow, QStringLiteral("使用した遺伝子型"), rows * row_step);
  for (std::size_t k = 0; k < r.loci.size(); ++k) {
    const int column = static_cast<int>(k % locus_columns), row = static_cast<int>(k / locus_columns);
    flow.text(utf8(r.loci[k].name + " " + r.loci[k].genotype), gothic(9),
              left + column * (width / locus_columns), flow.y + row * row_step);
  }
  flow.y += rows * row_step;
  const chart_data& f = r.figures;
  if (!r.diplotype_name.empty()) {
    // The breakdown's first row; its probability when the genotype allows others.
    const std::string probability =
        f.diplotype_probabilities.size() > 1 ? c_format("（確率 %.4f）", f.diplotype_probabilities.front()) : "";
    flow.keep(row_step);
    flow.text(QStringLiteral("推定ディプロタイプ：") +
                  utf8(r.diplotype_name + "  " + r.phenotype_class + probability),
              gothic(9), left, flow.y);
    flow.y += row_step;
  }
  flow.y += 12;
}

// Every row of the risk text's breakdown, each column at its place, over as many pages as it
// takes, and how many diplotypes the reporting cut leaves out.
void draw_breakdown(page_flow& flow, const patient_report& r) {
  const chart_data& f = r.figures;
  const auto columns = [&flow](const QString& risk, const QString& probability, const QString& diplotype) {
    flow.text(risk, gothic(9), left + 12, flow.y);
    flow.text(probability, gothic(9), left + breakdown_probability_x, flow.y);
    flow.text(diplotype, gothic(9), left + breakdown_diplotype_x, flow.y);
    flow.y += row_step;
  };
  const auto head = [&columns] {
    columns(QStringLiteral("発症確率"), QStringLiteral("ディプロタイプ形頻度"), QStringLiteral("ディプロタイプ形"));
  };
  heading(flow, QStringLiteral("ディプロタイプ内訳"), 2 * row_step);
  head();
  const std::size_t rows = f.diplotype_labels.size();
  for (std::size_t i = 0; i < rows; ++i) {
    if (flow.keep(row_step)) {
      heading(flow, QStringLiteral("ディプロタイプ内訳（続き）"), 2 * row_step);
      head();
    }
    const auto c = static_cast<std::size_t>(f.diplotype_classes[i]);
    const double penetrance = c < f.penetrances.size() ? f.penetrances[c] : 0.0;
    columns(class_estimable(f, c) ? utf8(c_format("%6.4f", penetrance)) : QStringLiteral("推定不能"),
            utf8(c_format("%6.4f", f.diplotype_probabilities[i])), utf8(f.diplotype_labels[i]));
  }
  if (r.prevalence > 0.0 && rows > 0) {
    // The rows give the cohort's penetrances, while the large number is the population's.
    flow.keep(row_step);
    flow.text(QStringLiteral("内訳の発症確率は対象者での値です（有病率による補正前）"), gothic(9), left, flow.y);
    flow.y += row_step;
  }
  const std::int64_t omitted = std::int64_t{r.diplotypes} - static_cast<std::int64_t>(rows);
  if (omitted > 0) {
    flow.keep(row_step);
    flow.text(QStringLiteral("報告基準 (%1 %) 未満の %2 個のディプロタイプは省略（全 %3 個）")
                  .arg(utf8(c_format("%g", reporting_cut * 100.0)))
                  .arg(omitted)
                  .arg(r.diplotypes),
              gothic(9), left, flow.y);
    flow.y += row_step;
  }
  flow.y += 12;
}

void draw_basis(page_flow& flow, const patient_report& r) {
  const chart_data& f = r.figures;
  int& y = flow.y;
  heading(flow, QStringLiteral("推定の根拠"), 2 * row_step);
  flow.text(QStringLiteral("対象者：発症 %1 人、非発症 %2 人、不明 %3 人")
                .arg(f.affected)
                .arg(f.unaffected)
                .arg(f.unknown_phenotype),
            gothic(9), left, y);
  y += row_step;
  flow.text(utf8(f.model.empty() ? "遺伝形式：なし" : f.model) + QStringLiteral("　標的ハプロタイプ：") + utf8(f.target),
            gothic(9), left, y);
  y += row_step;
  for (std::size_t c = 0; c < f.penetrances.size(); ++c) {
    flow.keep(row_step);
    flow.text(QStringLiteral("浸透率 ") + utf8(f.penetrance_labels[c]) + penetrance_text(f, c), gothic(9), left, y);
    y += row_step;
  }
  y += 6;

  flow.keep(chart_height);
  flow.graphics(left, y, chart_page_width, chart_height, [&f](QPainter& painter, const QRectF& target) {
    QGraphicsScene scene;
    QChart* chart = penetrance_chart(f);
    scene.addItem(chart);  // the scene owns the chart
    chart->resize(chart_width, penetrance_chart_height);
    scene.render(&painter, target, QRectF(0, 0, chart_width, penetrance_chart_height));
  });
  y += chart_height + 10;

  flow.keep(36);
  flow.text(QStringLiteral("データファイル：") + utf8(r.data_file), gothic(8), left, y);
  flow.text(QStringLiteral("SHA-256：") + utf8(r.data_sha256), gothic(8), left, y + 14);
  y += 36;
  flow.paragraph(meaning(f), gothic(9), 12);
}

// The comment and the two signatures, lines to fill in where the settings leave them empty.
void draw_sign_off(page_flow& flow, const patient_report& r) {
  const report_settings& s = r.settings;
  heading(flow, QStringLiteral("コメント・確認"), 40);
  const int h = labelled(flow, QStringLiteral("コメント"), s.comment, left, width, false);
  flow.keep(h);
  labelled(flow, QStringLiteral("コメント"), s.comment, left, width, true);
  flow.y += h + 4;
  field_pair(flow, QStringLiteral("確認者"), s.reviewed_by, QStringLiteral("承認者"), s.approved_by);
}

// Lays the report out and draws page `shown` with its number; returns the number of pages.
int lay_out(page_surface& surface, const patient_report& r, int shown, int pages) {
  page_flow flow(surface, r, shown);
  draw_head(flow, r);
  draw_risk(flow, r);
  draw_genotype(flow, r);
  draw_breakdown(flow, r);
  draw_basis(flow, r);
  draw_sign_off(flow, r);
  if (shown > 0) surface.draw_text(QStringLiteral("%1 / %2").arg(shown).arg(pages), gothic(9), 400, page_number_y);
  return flow.page();
}

}  // namespace

print_job patient_report_job(const patient_report& report) {
  auto kept = std::make_shared<const patient_report>(report);
  auto page = std::make_shared<int>(0);
  return {[page] { *page = 0; },
          [kept, page](page_surface& surface) {
            const int pages = lay_out(surface, *kept, 0, 0);
            lay_out(surface, *kept, ++*page, pages);
            return *page < pages;
          }};
}

}  // namespace WFA
