/*
 * Lets the user turn a cohort file and a phenotype table into a phenotype's data and estimates
 * files. The user lists sites by region or by IDs, ticks the loci to import and picks a target
 * allele for each; they may scan the ticked loci in memory and take a scan row as the target, then
 * import. Listing, scan and import each build an import_request from the widgets and run their
 * reading as a background job with the form disabled; the results fill the tables back on the
 * window's thread. sites_ and the site table's rows stay index for index, and a change of files or
 * columns clears both along with the scan.
 */
#include "cohort_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <variant>

#include "background_job.h"
#include "base/machine.h"
#include "cohort/cohort_import.h"
#include "cohort/import_job.h"
#include "input/haplotype_texts.h"
#include "input/control_table.h"
#include "messages.h"
#include "records/faults.h"
#include "scan/haplotype_scan.h"
#include "risk/result_texts.h"
#include "risk/risk_calculation.h"
#include "text/cp932.h"
#include "text/text_file.h"
#include "text/text_lines.h"

using namespace velmora;

namespace WFA {

namespace {

// Columns of the site table, site_columns being their count. place_column to frequency_column must
// stay adjacent and in the order of the cells list that list_sites fills them from.
enum site_column { id_column, place_column, alleles_column, missing_column, frequency_column, target_column,
                   warning_column, site_columns };
// Columns of the scan table and indices into scan_line::cells; scan_columns is their count.
enum scan_column { haplotype_column, scan_frequency_column, model_column, p_column, adjusted_p_column,
                   penetrance_column, scan_columns };

// Caps a region's listing and is quoted in the refusal when a region holds more sites.
constexpr int max_listed_sites = 64;  // a region's sites listed for the choice of 2 to 16

// Converts to CP932 and compares the counts of '?': any extra '?' after conversion is read as a
// character CP932 lacks, while a '?' the user typed counts on both sides.
bool cp932_holds(const std::string& utf8) {
  const std::string cp932 = utf8_to_cp932(utf8);
  return std::count(cp932.begin(), cp932.end(), '?') == std::count(utf8.begin(), utf8.end(), '?');
}

// Needs at least one character, all of them ASCII letters, digits, '.', '_', '/' or '-': an empty
// name, a space, a backslash or a kana fails, and a relative path such as out/x.txt passes.
bool is_plain_file_name(const QString& name) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._/-]+$"));
  return plain.match(name).hasMatch();
}

// A file name stem from the phenotype's name: its letters and digits, other runs as "_".
QString file_stem(const QString& name) {
  QString stem = name;
  stem.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
  while (stem.startsWith(QLatin1Char('_'))) stem.remove(0, 1);
  while (stem.endsWith(QLatin1Char('_'))) stem.chop(1);
  return stem;
}

// The first allele and its frequency, then the second only when the site has one, each frequency
// to four decimals, as in "A 0.8500 G 0.1500".
QString frequency_text(const cohort_site& site, const locus_summary& locus) {
  QString text = QStringLiteral("%1 %2").arg(messages::file_text(site.first_allele)).arg(locus.first_frequency, 0, 'f', 4);
  if (!site.second_allele.empty())
    text += QStringLiteral(" %1 %2").arg(messages::file_text(site.second_allele)).arg(locus.second_frequency, 0, 'f', 4);
  return text;
}

// A region with more sites than a listing takes is said as such; every other refusal in the
// reader's words.
QString listing_refusal(const std::exception_ptr& failure, bool region) {
  // The failure is rethrown only to look at its type. An import_error of too_many_loci while
  // listing a region gets its own text naming max_listed_sites; every other failure, import_error
  // or not, falls through to messages::describe.
  try {
    std::rethrow_exception(failure);
  } catch (const import_error& error) {
    if (region && error.fault() == import_fault::too_many_loci)
      return QStringLiteral("ファイル「%1」の領域の部位が %2 を超えます。範囲を狭めてください。")
          .arg(messages::file_text(error.file()))
          .arg(max_listed_sites);
  } catch (...) {
  }
  return messages::describe(failure);
}

// What the listing job hands back: sites and loci index for index, and the text for the summary
// box.
struct site_listing {
  std::vector<cohort_site> sites;  // without their codes
  std::vector<locus_summary> loci;
  QString summary;
};

// A row of the scan as the table shows it; `pattern` over the ticked loci, in the listing's order.
struct scan_line {
  // pattern stays out of the cells: it rides as the haplotype item's hidden data that
  // take_scan_row reads, one character per ticked locus.
  QString pattern, cells[scan_columns];
  QString adjusted_by;  // how the adjusted p was found (empty: none)
};

// The scan's choices besides the loci: its permutations (0: none) and its targets.
struct scan_choice {
  int permutations = 0;
  scan_candidates candidates = scan_candidates::full;
};

// Fixed, so that the same choices scan the same cohort to the same p-values every time.
constexpr std::uint64_t window_permutation_seed = 1;

// The population as the import would write its data file `request.out`, built in memory and
// scanned under every model; nothing is written.
std::vector<scan_line> scan_population(import_request request, const scan_choice& choice,
                                       const stop_request& stop) {
  // The request arrives by value, so the stop pointer is set on this copy; the work runs on the
  // job's thread and touches no widget. The cohort is read as for an import, and the first of
  // import_files' images is taken as the data file, named request.out for messages.
  request.stop = &stop;
  const imported_cohort read = read_import_cohort(request);
  estimate_set record;
  genotype_data subjects =
      read_scan_population(text_file_image(request.out, import_files(request, read).front().bytes), record);
  // The scan tries every model in model_modes over all cores, and the shared stop lets Cancel end
  // it.
  scan_settings settings;
  settings.modes.assign(model_modes.begin(), model_modes.end());
  settings.jobs = available_cores();
  settings.stop = &stop;
  settings.candidates = choice.candidates;
  settings.permutations = choice.permutations;
  settings.seed = window_permutation_seed;
  const scan_result result = scan_haplotypes(subjects, settings);
  // The text follows the permutation count the result reports, with the fixed seed, or names the
  // Bonferroni method when there were none; it becomes the adjusted p cell's tooltip.
  const QString adjusted_by = result.permutations > 0
                                  ? QStringLiteral("表現型の並べ替え %1 回による最大統計量法（シード %2）")
                                        .arg(result.permutations).arg(window_permutation_seed)
                                  : QStringLiteral("ボンフェローニ法");
  std::vector<scan_line> lines;
  for (const scan_row& row : result.rows) {
    scan_line line;
    // A row's pattern spans every locus of the scanned population under the row's mask, in the
    // listing order of the ticked loci.
    line.pattern = QString::fromStdString(int2binary(subjects.Number_of_Loci, row.haplotype, row.mask));
    line.cells[haplotype_column] = messages::file_text(haplotype_text(row.haplotype, subjects.Locus_List, row.mask));
    line.cells[scan_frequency_column] = QString::number(row.frequency, 'f', 4);
    line.cells[model_column] = QString::fromLatin1(mode_words.at(static_cast<std::size_t>(row.mode)));
    // A row that failed shows its failure where the penetrances would be, and leaves both p cells
    // and adjusted_by empty.
    if (row.failure) {
      line.cells[penetrance_column] = messages::describe(row.failure);
    } else {
      line.cells[p_column] = QString::number(row.p_value, 'g', 4);
      line.cells[adjusted_p_column] = QString::number(scan_adjusted_p(result, row), 'g', 4);
      line.adjusted_by = adjusted_by;
      QStringList penetrances;
      // A row of df degrees of freedom has df + 1 penetrances: df 2 gives three values, as in
      // "0.0100 / 0.0500 / 0.2000".
      for (int c = 0; c <= row.df; ++c) penetrances << QString::number(row.penetrance[c], 'f', 4);
      line.cells[penetrance_column] = penetrances.join(QStringLiteral(" / "));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// A table of rows to read, columns as wide as their contents but `stretched`.
QTableWidget* read_only_table(const QStringList& headers, int stretched) {
  // Every column fits its contents except `stretched`, which takes the spare width. NoEditTriggers
  // stops text editing but still lets a checkable item be ticked.
  auto* table = new QTableWidget(0, static_cast<int>(headers.size()));
  table->setHorizontalHeaderLabels(headers);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table->horizontalHeader()->setSectionResizeMode(stretched, QHeaderView::Stretch);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return table;
}

}  // namespace

// The object names given here also serve as QSettings keys for the remembered texts and let
// findChild find the browse buttons.
CohortDialog::CohortDialog(Desktop& desktop, QWidget* parent)
    : QDialog(parent), desktop_(desktop), progress_delay_ms_(progress_dialog_delay_ms) {
  setObjectName(QStringLiteral("CohortDialog"));
  setWindowTitle(QStringLiteral("コホート読込"));
  form_ = new QWidget;
  // The inputs scroll; the summary, the error and the buttons stay in view below them, so that
  // the dialog fits a laptop's screen.
  auto* inputs = new QWidget;
  auto* layout = new QVBoxLayout(inputs);
  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("inputsScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidget(inputs);
  auto* form_layout = new QVBoxLayout(form_);
  form_layout->addWidget(scroll_, 1);

  // Returns the widget, so that creating and naming it fit in one expression.
  auto named = [](auto* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
  };
  // A line edit with a browse button beside it that runs `choose`.
  auto file_row = [&](QLineEdit* edit, const char* button_name, void (CohortDialog::*choose)()) {
    auto* row = new QHBoxLayout;
    row->addWidget(edit);
    auto* browse = named(new QPushButton(QStringLiteral("参照…")), button_name);
    connect(browse, &QPushButton::clicked, this, choose);
    row->addWidget(browse);
    return row;
  };

  auto* files = new QGroupBox(QStringLiteral("ファイル"));
  auto* files_form = new QFormLayout(files);
  cohort_file_ = named(new QLineEdit, "cohortFile");
  cohort_file_->setPlaceholderText(QStringLiteral("VCF、bgzip 圧縮 VCF、BCF、PLINK の .bed"));
  files_form->addRow(QStringLiteral("コホート"), file_row(cohort_file_, "cohortBrowse", &CohortDialog::choose_cohort));
  phenotype_file_ = named(new QLineEdit, "phenotypeFile");
  phenotype_file_->setPlaceholderText(QStringLiteral("PLINK では省略可（.fam の状態を使います）"));
  files_form->addRow(QStringLiteral("表現型の表"),
                     file_row(phenotype_file_, "phenotypeBrowse", &CohortDialog::choose_phenotypes));
  auto* columns = new QHBoxLayout;
  id_column_ = named(new QLineEdit, "idColumn");
  id_column_->setPlaceholderText(QStringLiteral("省略時は 1 列目"));
  status_column_ = named(new QLineEdit, "statusColumn");
  status_column_->setPlaceholderText(QStringLiteral("省略時は 2 列目"));
  columns->addWidget(new QLabel(QStringLiteral("ID の列")));
  columns->addWidget(id_column_);
  columns->addWidget(new QLabel(QStringLiteral("状態の列")));
  columns->addWidget(status_column_);
  files_form->addRow(QStringLiteral("列名"), columns);
  status_coding_ = named(new QComboBox, "statusCoding");
  // The item data, not the shown text, is what files_request compares with "plink" and what
  // remember_inputs stores.
  for (const char* coding : {"01", "plink"})
    status_coding_->addItem(messages::status_coding_text(QString::fromLatin1(coding)), QString::fromLatin1(coding));
  files_form->addRow(QStringLiteral("状態の符号"), status_coding_);
  fid_iid_ = named(new QCheckBox(QStringLiteral("PLINK の .fam のサンプルを FID_IID と名付ける")), "fidIid");
  files_form->addRow(QString(), fid_iid_);
  layout->addWidget(files);

  auto* loci = new QGroupBox(QStringLiteral("座位"));
  auto* loci_grid = new QGridLayout(loci);
  by_region_ = named(new QRadioButton(QStringLiteral("領域")), "byRegion");
  auto* by_ids = named(new QRadioButton(QStringLiteral("ID")), "byIds");
  // The two radio buttons share the loci group, so they exclude each other; by ID is the default,
  // and only by_region_ is read later.
  by_ids->setChecked(true);
  region_chrom_ = named(new QLineEdit, "regionChrom");
  region_chrom_->setPlaceholderText(QStringLiteral("染色体"));
  region_from_ = named(new QLineEdit, "regionFrom");
  region_from_->setPlaceholderText(QStringLiteral("開始位置"));
  region_to_ = named(new QLineEdit, "regionTo");
  region_to_->setPlaceholderText(QStringLiteral("終了位置"));
  loci_ids_ = named(new QLineEdit, "lociIds");
  loci_ids_->setPlaceholderText(QStringLiteral("rs1801279, rs1041983, …（ID のない部位は 染色体:位置）"));
  list_button_ = named(new QPushButton(QStringLiteral("部位を一覧")), "listSites");
  auto* list_button = list_button_;
  connect(list_button, &QPushButton::clicked, this, &CohortDialog::list_sites);
  loci_grid->addWidget(by_region_, 0, 0);
  loci_grid->addWidget(region_chrom_, 0, 1);
  loci_grid->addWidget(region_from_, 0, 2);
  loci_grid->addWidget(region_to_, 0, 3);
  loci_grid->addWidget(by_ids, 1, 0);
  loci_grid->addWidget(loci_ids_, 1, 1, 1, 3);
  loci_grid->addWidget(list_button, 0, 4, 2, 1);
  site_table_ = named(read_only_table({QStringLiteral("ID"), QStringLiteral("位置"), QStringLiteral("アレル"),
                                        QStringLiteral("欠測率"), QStringLiteral("アレル頻度"), QStringLiteral("標的"),
                                        QStringLiteral("注意")},
                                       warning_column),
                       "siteTable");
  // No selection: a click in the site table only ticks a row or picks a target.
  site_table_->setSelectionMode(QAbstractItemView::NoSelection);
  site_table_->setTabKeyNavigation(false);  // Tab goes on to the next control, not cell by cell
  site_table_->setMinimumHeight(200);
  // A tick changes the loci: a scan of the others no longer applies.
  connect(site_table_, &QTableWidget::itemChanged, this, [this] {
    // itemChanged fires on each tick; list_sites blocks it while filling rows, so only later
    // changes such as the user's ticks arrive here.
    clear_scan();
    update_pattern();
  });
  loci_grid->addWidget(new QLabel(QStringLiteral("読み込む座位（2～16 個）にチェックを付け、座位ごとに標的のアレルを選びます。")),
                       2, 0, 1, 5);
  loci_grid->addWidget(site_table_, 3, 0, 1, 5);
  auto* scan_buttons = new QHBoxLayout;
  auto* scan_button = named(new QPushButton(QStringLiteral("スキャン")), "scanButton");
  scan_button->setToolTip(QStringLiteral("チェックした座位のハプロタイプごとに、発症との関連を遺伝形式ごとに検定します。"));
  connect(scan_button, &QPushButton::clicked, this, &CohortDialog::scan_loci);
  auto* take_button = named(new QPushButton(QStringLiteral("選んだ行を標的に")), "takeScanRow");
  connect(take_button, &QPushButton::clicked, this, &CohortDialog::take_scan_row);
  scan_permutations_ = named(new QSpinBox, "scanPermutations");
  // 0 shows as the special text and means no permutations, so the Bonferroni method is used.
  scan_permutations_->setRange(0, 100000);
  scan_permutations_->setSpecialValueText(QStringLiteral("なし"));
  scan_permutations_->setToolTip(QStringLiteral(
      "表現型を並べ替えて走査をやり直す回数です。補正p値が最大統計量法（ファミリーワイズ）になります。0 はなし（ボンフェローニ法）。"));
  scan_candidates_ = named(new QComboBox, "scanCandidates");  // in the order of scan_candidates
  // scan_loci casts the current index to scan_candidates, so this order must match the enum; the
  // data strings are what gets remembered.
  scan_candidates_->addItem(QStringLiteral("ハプロタイプ"), QStringLiteral("full"));
  scan_candidates_->addItem(QStringLiteral("単一アレル"), QStringLiteral("alleles"));
  scan_candidates_->addItem(QStringLiteral("2 座位のアレル対"), QStringLiteral("pairs"));
  scan_candidates_->addItem(QStringLiteral("すべて"), QStringLiteral("all"));
  scan_candidates_->setToolTip(QStringLiteral("検定する標的：全座位を指定したハプロタイプ、1 座位のアレル（他は任意）、2 座位のアレル対（他は任意）、またはそのすべて。"));
  scan_buttons->addWidget(scan_button);
  scan_buttons->addWidget(new QLabel(QStringLiteral("並べ替え回数")));
  scan_buttons->addWidget(scan_permutations_);
  scan_buttons->addWidget(new QLabel(QStringLiteral("候補")));
  scan_buttons->addWidget(scan_candidates_);
  scan_buttons->addWidget(take_button);
  scan_buttons->addStretch();
  loci_grid->addLayout(scan_buttons, 4, 0, 1, 5);
  scan_table_ = named(read_only_table({QStringLiteral("ハプロタイプ"), QStringLiteral("頻度"), QStringLiteral("遺伝形式"),
                                        QStringLiteral("p 値"), QStringLiteral("補正 p 値"), QStringLiteral("浸透率")},
                                       penetrance_column),
                       "scanTable");
  // One row at a time, which take_scan_row reads as the current row; a double click takes it at
  // once.
  scan_table_->setSelectionMode(QAbstractItemView::SingleSelection);
  scan_table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  scan_table_->setTabKeyNavigation(false);
  scan_table_->setMinimumHeight(120);
  connect(scan_table_, &QTableWidget::cellDoubleClicked, this, &CohortDialog::take_scan_row);
  loci_grid->addWidget(scan_table_, 5, 0, 1, 5);
  layout->addWidget(loci);

  auto* phenotype = new QGroupBox(QStringLiteral("表現型"));
  auto* phenotype_form = new QFormLayout(phenotype);
  model_ = named(new QComboBox, "model");
  // The items are the mode words; take_scan_row selects one by the text of the scan's model
  // column, and the import sends the current text as the model.
  for (const std::int32_t mode : model_modes) model_->addItem(QString::fromLatin1(mode_word(mode)));
  phenotype_form->addRow(QStringLiteral("遺伝形式"), model_);
  target_pattern_ = named(new QLabel, "targetPattern");
  phenotype_form->addRow(QStringLiteral("標的ハプロタイプ"), target_pattern_);
  phenotype_name_ = named(new QLineEdit, "phenotypeName");
  phenotype_form->addRow(QStringLiteral("表現型名"), phenotype_name_);
  description_ = named(new QLineEdit, "description");
  description_->setPlaceholderText(QStringLiteral("省略時は「コホート ファイル名 から読込」"));
  phenotype_form->addRow(QStringLiteral("説明"), description_);
  data_file_ = named(new QLineEdit, "dataFile");
  phenotype_form->addRow(QStringLiteral("データファイル"), data_file_);
  estimates_file_ = named(new QLineEdit, "estimatesFile");
  phenotype_form->addRow(QStringLiteral("推定値ファイル"), estimates_file_);
  // setText does not emit textEdited, so only typing in a file field sets file_names_edited_;
  // after that the phenotype name no longer renames the files.
  connect(phenotype_name_, &QLineEdit::textChanged, this, &CohortDialog::update_file_names);
  for (QLineEdit* edit : {data_file_, estimates_file_})
    connect(edit, &QLineEdit::textEdited, this, [this] { file_names_edited_ = true; });
  layout->addWidget(phenotype);

  // Kept short and outside the scroll area, so it stays in view with the error and the buttons.
  summary_ = named(new QPlainTextEdit, "summary");
  summary_->setReadOnly(true);
  summary_->setMaximumHeight(70);
  form_layout->addWidget(summary_);
  error_text_ = named(new QLabel, "errorText");
  error_text_->setWordWrap(true);
  error_text_->setStyleSheet(QStringLiteral("color: #b00000"));
  error_text_->hide();
  form_layout->addWidget(error_text_);

  auto* buttons = new QDialogButtonBox;
  auto* import_button = named(buttons->addButton(QStringLiteral("読込"), QDialogButtonBox::AcceptRole), "importButton");
  auto* cancel_button = named(buttons->addButton(messages::cancel_button(), QDialogButtonBox::RejectRole), "cancelButton");
  // Not accepted(): the import closes the dialog only once its files are written.
  connect(import_button, &QPushButton::clicked, this, &CohortDialog::import_cohort);
  // Cancel, Escape and the close box all go through reject, which is held back while a job runs.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  form_layout->addWidget(buttons);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(form_);
  // A listing made of other files or columns no longer says what an import would write.
  for (QLineEdit* edit : {cohort_file_, phenotype_file_, id_column_, status_column_})
    connect(edit, &QLineEdit::textChanged, this, &CohortDialog::clear_sites);
  // A change of coding or of FID_IID naming also calls for a new listing.
  connect(status_coding_, &QComboBox::currentIndexChanged, this, &CohortDialog::clear_sites);
  connect(fid_iid_, &QCheckBox::toggled, this, &CohortDialog::clear_sites);

  // Tab in reading order, the tables once each (their cells are for the mouse and arrow keys).
  auto* cohort_browse = files->findChild<QPushButton*>(QStringLiteral("cohortBrowse"));
  auto* phenotype_browse = files->findChild<QPushButton*>(QStringLiteral("phenotypeBrowse"));
  const std::vector<QWidget*> order{cohort_file_, cohort_browse, phenotype_file_, phenotype_browse, id_column_,
                                    status_column_, status_coding_, fid_iid_, by_region_, region_chrom_, region_from_, region_to_,
                                    by_ids, loci_ids_, list_button_, site_table_, scan_button, scan_permutations_,
                                    scan_candidates_, take_button,
                                    scan_table_, model_, phenotype_name_, description_, data_file_,
                                    estimates_file_, summary_, import_button, cancel_button};
  // Each neighbouring pair sets which widget Tab reaches next, from the cohort file through to the
  // cancel button.
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  // The inputs are recalled after the connections: restoring the phenotype name also fills the
  // file names through update_file_names, and restoring the file fields clears a listing that is
  // still empty.
  recall_inputs();
  update_pattern();
  fit_screen(inputs->sizeHint());
}

// As large as the inputs ask, within the screen's free area.
void CohortDialog::fit_screen(const QSize& inputs) {
  // below is what sits outside the scroll area: the summary, the error and the buttons. The width
  // is the wider of the inputs plus a scroll bar and the lower part; the height is both together,
  // all within 90 % of the screen's free area. Inputs of 700 by 900 and a lower part 180 high on a
  // 1366 by 728 free area give a height of 655.
  const QSize below = form_->layout()->sizeHint() - scroll_->sizeHint();
  QSize wanted(std::max(inputs.width() + scroll_->verticalScrollBar()->sizeHint().width(), below.width()),
               inputs.height() + below.height());
  if (const QScreen* shown = screen()) wanted = wanted.boundedTo(shown->availableGeometry().size() * 0.9);
  resize(wanted);
}

namespace {

// The inputs of the last import dialog, kept for the next, per user.
constexpr const char* remembered_group = "cohort_import";
// Organisation and program names for QSettings; every key lives under remembered_group.
const QString settings_owner = QStringLiteral("Velmora"), settings_program = QStringLiteral("velmora");

}  // namespace

// The texts kept between dialogs, each stored under its own object name.
std::vector<QLineEdit*> CohortDialog::remembered_texts() const {
  return {cohort_file_, phenotype_file_, id_column_, status_column_, region_chrom_, region_from_, region_to_,
          loci_ids_, phenotype_name_, description_};
}

// Missing values fall back: texts to empty, the coding and candidates combos to their first item
// (findData gives -1), FID_IID and region to off, the model to the current item and the
// permutations to 0. A remembered model no longer in the list leaves the current one, and
// by-region is applied only when true since by ID is already checked.
void CohortDialog::recall_inputs() {
  QSettings settings(settings_owner, settings_program);
  settings.beginGroup(QLatin1String(remembered_group));
  for (QLineEdit* edit : remembered_texts()) edit->setText(settings.value(edit->objectName()).toString());
  status_coding_->setCurrentIndex(std::max(0, status_coding_->findData(settings.value(QStringLiteral("coding")))));
  fid_iid_->setChecked(settings.value(QStringLiteral("fidIid"), false).toBool());
  if (settings.value(QStringLiteral("byRegion"), false).toBool()) by_region_->setChecked(true);
  model_->setCurrentText(settings.value(QStringLiteral("model"), model_->currentText()).toString());
  scan_permutations_->setValue(settings.value(scan_permutations_->objectName(), 0).toInt());
  scan_candidates_->setCurrentIndex(
      std::max(0, scan_candidates_->findData(settings.value(scan_candidates_->objectName()))));
}

// Combos are stored by their item data rather than their index, so recall finds them through
// findData; the model is stored by its text.
void CohortDialog::remember_inputs() const {
  QSettings settings(settings_owner, settings_program);
  settings.beginGroup(QLatin1String(remembered_group));
  for (const QLineEdit* edit : remembered_texts()) settings.setValue(edit->objectName(), edit->text());
  settings.setValue(QStringLiteral("coding"), status_coding_->currentData());
  settings.setValue(QStringLiteral("fidIid"), fid_iid_->isChecked());
  settings.setValue(QStringLiteral("byRegion"), by_region_->isChecked());
  settings.setValue(QStringLiteral("model"), model_->currentText());
  settings.setValue(scan_permutations_->objectName(), scan_permutations_->value());
  settings.setValue(scan_candidates_->objectName(), scan_candidates_->currentData());
}

// accept and reject both end here, so the inputs are kept whether the import ran or the dialog was
// cancelled.
void CohortDialog::done(int result) {
  remember_inputs();
  QDialog::done(result);
}

void CohortDialog::choose_cohort() {
  const QString path = desktop_.choose_open_file(
      QStringLiteral("コホートのファイル"),
      QStringLiteral("コホート (*.vcf *.vcf.gz *.bcf *.bed);;すべてのファイル (*)"));
  if (!path.isEmpty()) cohort_file_->setText(path);
}

void CohortDialog::choose_phenotypes() {
  const QString path = desktop_.choose_open_file(
      QStringLiteral("表現型の表"), QStringLiteral("表 (*.tsv *.txt *.csv);;すべてのファイル (*)"));
  if (!path.isEmpty()) phenotype_file_->setText(path);
}

void CohortDialog::reject() {
  if (form_->isEnabled()) QDialog::reject();  // not while the work of a button runs
}

// sites_ is emptied along with the rows, keeping the two index for index; the pattern label then
// falls back to asking for a listing.
void CohortDialog::clear_sites() {
  sites_.clear();
  site_table_->setRowCount(0);
  clear_scan();
  summary_->clear();
  update_pattern();
}

// An empty text hides the label.
void CohortDialog::show_error(const QString& text) {
  error_text_->setText(text);
  error_text_->setVisible(!text.isEmpty());
}

namespace {

// The files and phenotype columns of the dialog as the command line's options give them; an
// error text instead when they do not make an import.
std::variant<import_request, QString> base_request(const QString& cohort, const QString& phenotypes,
                                                   const QString& id_column, const QString& status_column,
                                                   bool plink_coding, bool fid_iid) {
  // A name ending in .bed, in any case, is read as PLINK, and its path loses those four
  // characters: /data/x.BED becomes /data/x. PLINK may go without a phenotype table, VCF and BCF
  // may not, and FID_IID names belong to PLINK alone. The column names are trimmed; empty ones are
  // passed on as empty.
  import_request request;
  if (cohort.isEmpty()) return QStringLiteral("コホートのファイルを選んでください。");
  if (cohort.endsWith(QStringLiteral(".bed"), Qt::CaseInsensitive)) {
    request.bfile = cohort.chopped(4).toStdString();
    request.fid_iid_names = fid_iid;
  } else {
    if (phenotypes.isEmpty())
      return QStringLiteral("VCF と BCF には表現型がありません。表現型の表を選んでください。");
    if (fid_iid) return QStringLiteral("FID_IID の名前は PLINK の .fam のものです。VCF と BCF では使えません。");
    request.vcf = cohort.toStdString();
  }
  request.coding = plink_coding ? status_coding::plink : status_coding::ones_zeros;
  request.phenotypes = phenotypes.toStdString();
  request.id_column = id_column.trimmed().toStdString();
  request.status_column = status_column.trimmed().toStdString();
  return request;
}

}  // namespace

std::variant<import_request, QString> CohortDialog::files_request() const {
  // The coding is PLINK's exactly when the combo's data is "plink".
  return base_request(cohort_file_->text(), phenotype_file_->text(), id_column_->text(), status_column_->text(),
                      status_coding_->currentData().toString() == QStringLiteral("plink"), fid_iid_->isChecked());
}

void CohortDialog::list_sites() {
  // The error and the old listing are cleared first, so any refusal below leaves no listing
  // behind.
  show_error({});
  clear_sites();
  auto made = files_request();
  if (auto* error = std::get_if<QString>(&made)) return show_error(*error);
  import_request request = std::get<import_request>(std::move(made));
  try {
    if (by_region_->isChecked()) {
      // The three fields are joined into chrom:from-to for parse_region; an empty result means it
      // rejected them.
      const auto region = parse_region(QStringLiteral("%1:%2-%3")
                                           .arg(region_chrom_->text().trimmed(), region_from_->text().trimmed(),
                                                region_to_->text().trimmed())
                                           .toStdString());
      if (!region) return show_error(QStringLiteral("領域は染色体と開始・終了位置（開始 ≦ 終了）で指定してください。"));
      // A region lists at most max_listed_sites sites; more make the read fail with too_many_loci,
      // which listing_refusal explains.
      request.loci = site_selection::by_region(*region, max_listed_sites);
    } else {
      std::vector<std::string> names;
      // IDs are split on commas and white space with empty pieces dropped: "rs1, rs2  rs3" gives
      // three names.
      for (const QString& name : loci_ids_->text().split(QRegularExpression(QStringLiteral("[,\\s]+")),
                                                         Qt::SkipEmptyParts))
        names.push_back(name.toStdString());
      if (names.empty())
        return show_error(QStringLiteral("一覧する部位の ID を入力してください（例: rs1801279, rs1041983。"
                                         "ID のない部位は 染色体:位置）。"));
      request.loci = site_selection::by_names(names, "ID");
    }
  } catch (const import_error& error) {  // a name given twice
    return show_error(QStringLiteral("ID「%1」が二度入力されています。").arg(messages::file_text(error.site())));
  }

  // The form stays disabled while the job runs, which also holds back reject.
  form_->setEnabled(false);
  job_result<site_listing> listed =
      run_job<site_listing>(QStringLiteral("部位を読み込み中…"), [request](const stop_request& stop) mutable {
        request.stop = &stop;
        const imported_cohort read = read_import_cohort(request);
        site_listing listing;
        listing.loci = summarize_loci(read.cohort, read.chosen);
        listing.summary = messages::import_summary(read.chosen.counts, !request.phenotypes.empty());
        listing.sites = read.cohort.sites;
        // Codes are dropped inside the job, so the result handed back carries only what the table
        // shows.
        for (cohort_site& site : listing.sites) site.codes = {};
        return listing;
      });
  form_->setEnabled(true);
  // A cancelled listing shows nothing, since the old listing was already cleared.
  if (listed.cancelled) return;
  if (listed.failure) return show_error(listing_refusal(listed.failure, by_region_->isChecked()));

  sites_ = listed.value->sites;
  // The table's signals are blocked while rows fill, so itemChanged does not clear the scan or
  // redraw the pattern for each item; update_pattern runs once at the end.
  const QSignalBlocker quiet(site_table_);
  site_table_->setRowCount(static_cast<int>(sites_.size()));
  QString warnings;
  for (std::size_t k = 0; k < sites_.size(); ++k) {
    const cohort_site& site = sites_[k];
    const locus_summary& locus = listed.value->loci[k];
    const int row = static_cast<int>(k);
    auto* id = new QTableWidgetItem(messages::file_text(site.name));
    id->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // Every listed site starts ticked.
    id->setCheckState(Qt::Checked);
    site_table_->setItem(row, id_column, id);
    const QString alleles = messages::file_text(site.first_allele) +
                            (site.second_allele.empty() ? QString() : QLatin1Char('/') + messages::file_text(site.second_allele));
    const QString warning = messages::locus_warnings(locus);
    const QString cells[] = {QStringLiteral("%1:%2").arg(messages::file_text(site.chrom)).arg(site.position), alleles,
                             QStringLiteral("%1%").arg(100.0 * locus.missing_rate, 0, 'f', 1),
                             frequency_text(site, locus)};
    // Column c takes cells[c - place_column], so the place in column 1 takes the first cell.
    for (int c = place_column; c <= frequency_column; ++c)
      site_table_->setItem(row, c, new QTableWidgetItem(cells[c - place_column]));
    site_table_->setItem(row, warning_column, new QTableWidgetItem(warning));
    if (!warning.isEmpty()) warnings += QStringLiteral("注意: %1 は%2\n").arg(messages::file_text(site.name), warning);

    // Its data is the pattern letter: "0" for the first allele, "1" for the second when there is
    // one, and "*" for any, which is chosen at first. The combo is connected only after its index
    // is set.
    auto* target = new QComboBox;
    target->setObjectName(QStringLiteral("target%1").arg(row + 1));
    target->addItem(messages::file_text(site.first_allele), QStringLiteral("0"));
    if (!site.second_allele.empty()) target->addItem(messages::file_text(site.second_allele), QStringLiteral("1"));
    target->addItem(QStringLiteral("任意"), QStringLiteral("*"));
    target->setCurrentIndex(target->count() - 1);
    connect(target, &QComboBox::currentIndexChanged, this, &CohortDialog::update_pattern);
    site_table_->setCellWidget(row, target_column, target);
  }
  summary_->setPlainText(listed.value->summary + warnings);
  update_pattern();
}

// sites_ matches the rows index for index, so row k's name is sites_[k]; names come in listing
// order.
std::vector<std::string> CohortDialog::ticked_names() const {
  std::vector<std::string> names;
  for (int row = 0; row < site_table_->rowCount(); ++row)
    if (site_table_->item(row, id_column)->checkState() == Qt::Checked) names.push_back(sites_[row].name);
  return names;
}

// The data letter of each ticked row, in table order: ticked rows set to the first allele, any and
// the second give "0*1".
std::string CohortDialog::ticked_pattern() const {
  std::string pattern;
  for (int row = 0; row < site_table_->rowCount(); ++row)
    if (site_table_->item(row, id_column)->checkState() == Qt::Checked)
      pattern += qobject_cast<QComboBox*>(site_table_->cellWidget(row, target_column))->currentData().toString().toStdString();
  return pattern;
}

// The pattern as the data file writes it, and in allele names ("*" for any).
void CohortDialog::update_pattern() {
  // Shown as the pattern followed by the allele names in brackets, as in "0*1（A * G）". Rows
  // without an item are skipped, and a ticked row without its combo ends the update early.
  QStringList letters;
  for (int row = 0; row < site_table_->rowCount(); ++row) {
    if (site_table_->item(row, id_column) == nullptr || site_table_->item(row, id_column)->checkState() != Qt::Checked)
      continue;
    auto* target = qobject_cast<QComboBox*>(site_table_->cellWidget(row, target_column));
    if (target == nullptr) return;  // the row is still being filled
    letters << (target->currentData().toString() == QStringLiteral("*") ? QStringLiteral("*") : target->currentText());
  }
  const std::string pattern = ticked_pattern();
  target_pattern_->setText(letters.isEmpty() ? QStringLiteral("（座位を一覧してください）")
                                             : QStringLiteral("%1（%2）")
                                                   .arg(QString::fromStdString(pattern), letters.join(QLatin1Char(' '))));
}

void CohortDialog::update_file_names() {
  // Once the user has typed a file name, the phenotype name no longer renames the files.
  if (file_names_edited_) return;
  QString stem = file_stem(phenotype_name_->text());
  // baseName stops at the first dot: cohort.vcf.gz gives cohort, so the files become cohort.txt
  // and cohort_estimates.txt.
  if (stem.isEmpty()) stem = QFileInfo(cohort_file_->text()).baseName();
  data_file_->setText(stem.isEmpty() ? QString() : stem + QStringLiteral(".txt"));
  estimates_file_->setText(stem.isEmpty() ? QString() : stem + QStringLiteral("_estimates.txt"));
}

// Asks before an existing phenotype of the name, or an existing file that is not its own, is
// replaced; true to go on.
bool CohortDialog::confirm_overwrite(const QString& phenotype) {
  in_file table;
  try {
    read_control(table);
  } catch (const input_error&) {
    table = {};  // no table yet: the import makes it
  }
  // The name is compared in CP932, the form in which it is matched against the table's names here.
  const std::string name = utf8_to_cp932(phenotype.toStdString());
  const std::string data_file = data_file_->text().toStdString();
  const auto entry = std::find(table.phenotype_name.begin(), table.phenotype_name.end(), name);
  const bool replaces = entry != table.phenotype_name.end();
  if (replaces &&
      desktop_.message_box(QStringLiteral("表現型「%1」は既にあります。置き換えますか？").arg(phenotype),
                           QStringLiteral("コホート読込"), message_buttons::yes_no_default_no) != message_answer::yes)
    return false;
  // When the phenotype being replaced already uses this data file, overwriting it needs no second
  // question.
  const bool own_file = replaces && table.data_file[entry - table.phenotype_name.begin()] == data_file;
  // Another phenotype that runs on the file would run on the new data: say which.
  QStringList users;
  for (const std::string& user : phenotypes_using(control_file_name, data_file, phenotype.toStdString()))
    users << QString::fromStdString(user);
  const QString used = users.isEmpty() ? QString()
                                       : QStringLiteral("（表現型「%1」のデータファイルです）").arg(users.join(QStringLiteral("」「")));
  // The second question comes only when the file exists on disk and is not the replaced
  // phenotype's own; both questions default to No.
  if (!own_file && QFileInfo::exists(data_file_->text()) &&
      desktop_.message_box(QStringLiteral("ファイル「%1」は既にあります%2。上書きしますか？").arg(data_file_->text(), used),
                           QStringLiteral("コホート読込"), message_buttons::yes_no_default_no) != message_answer::yes)
    return false;
  return true;
}

std::optional<import_request> CohortDialog::ticked_request() {
  // Builds the import of the ticked loci; any refusal is shown and gives no request.
  auto made = files_request();
  if (auto* error = std::get_if<QString>(&made)) {
    show_error(*error);
    return std::nullopt;
  }
  import_request request = std::get<import_request>(std::move(made));
  const std::vector<std::string> names = ticked_names();
  // The count must lie between min_import_loci and max_import_loci, the 2 to 16 the message
  // quotes.
  if (names.size() < static_cast<std::size_t>(min_import_loci) || names.size() > static_cast<std::size_t>(max_import_loci)) {
    show_error(QStringLiteral("座位を 2～16 個選んでください（選んだ座位 %1 個）。").arg(names.size()));
    return std::nullopt;
  }
  request.loci = site_selection::by_names(names, "ID");
  request.model = model_->currentText().toStdString();
  request.target = ticked_pattern();
  return request;
}

void CohortDialog::import_cohort() {
  // Checks run in order, each stopping at the first refusal: the files and ticks, an empty name, a
  // tab or a character outside CP932, file names outside the plain set, then the overwrite
  // questions. Nothing is written until every check passes.
  show_error({});
  std::optional<import_request> ticked = ticked_request();
  if (!ticked) return;
  import_request& request = *ticked;
  const QString name = phenotype_name_->text().trimmed();
  const std::string utf8_name = name.toStdString();
  if (name.isEmpty()) return show_error(QStringLiteral("表現型名を入力してください。"));
  if (name.contains(QLatin1Char('\t')) || !cp932_holds(utf8_name))
    return show_error(QStringLiteral("表現型名にタブやシフト JIS にない文字は使えません。"));
  for (QLineEdit* file : {data_file_, estimates_file_})
    if (!is_plain_file_name(file->text()))
      return show_error(QStringLiteral("ファイル名「%1」には半角の英数字と . _ - / だけを使ってください。").arg(file->text()));
  if (!confirm_overwrite(name)) return;

  // The command line's default description is English; the window writes its own.
  request.description = description_->text().trimmed().isEmpty()
                            ? QStringLiteral("コホート %1 から読込").arg(QFileInfo(cohort_file_->text()).fileName()).toStdString()
                            : description_->text().toStdString();
  request.out = data_file_->text().toStdString();
  request.control = control_file_name;
  request.name = utf8_name;
  request.estimates = estimates_file_->text().toStdString();

  form_->setEnabled(false);
  struct staged {
    // The staged files are held by shared pointer so the result can move out of the job; they stay
    // staged until commit.
    std::shared_ptr<staged_files> files;
    import_counts counts;
  };
  job_result<staged> written =
      run_job<staged>(QStringLiteral("読み込み中…"), [request](const stop_request& stop) mutable {
        request.stop = &stop;
        const imported_cohort read = read_import_cohort(request);
        staged made{std::make_shared<staged_files>(), read.chosen.counts};
        for (const import_file& file : import_files(request, read)) made.files->add(file.path, file.bytes);
        return made;
      });
  form_->setEnabled(true);
  if (written.cancelled) return;  // the staged files go with the work's result, never committed
  // A failure of the work and a failure of commit are shown alike, and the dialog stays open for
  // another try.
  try {
    if (written.failure) std::rethrow_exception(written.failure);
    written.value->files->commit();
  } catch (...) {
    return show_error(messages::describe(std::current_exception()));
  }
  // The name and summary are set before accept, for the caller to read once the dialog has closed.
  imported_name_ = name;
  QStringList loci;
  for (const std::string& locus : ticked_names()) loci << messages::file_text(locus);
  imported_summary_ = messages::cohort_imported(QFileInfo(cohort_file_->text()).fileName(), name, loci,
                                                written.value->counts, data_file_->text());
  accept();
}

// Only the rows go; the scan's columns stay.
void CohortDialog::clear_scan() { scan_table_->setRowCount(0); }

void CohortDialog::scan_loci() {
  show_error({});
  clear_scan();
  std::optional<import_request> ticked = ticked_request();
  if (!ticked) return;
  import_request& request = *ticked;
  // Only named in messages: the data file stays in memory.
  const QString out = data_file_->text().isEmpty() ? QFileInfo(cohort_file_->text()).baseName() + QStringLiteral(".txt")
                                                   : data_file_->text();
  // With no data file name typed, the cohort's base name plus .txt is used in messages.
  request.out = out.toStdString();

  form_->setEnabled(false);
  // The choices are read here, on the window's thread; an empty combo's index of -1 becomes 0, the
  // full haplotypes.
  const scan_choice choice{scan_permutations_->value(),
                           static_cast<scan_candidates>(std::max(0, scan_candidates_->currentIndex()))};
  job_result<std::vector<scan_line>> scanned = run_job<std::vector<scan_line>>(
      QStringLiteral("スキャン中…"),
      [request, choice](const stop_request& stop) { return scan_population(request, choice, stop); });
  form_->setEnabled(true);
  if (scanned.cancelled) return;
  if (scanned.failure) return show_error(messages::describe(scanned.failure));

  // The table fills only after the job has ended, on the window's thread.
  scan_table_->setRowCount(static_cast<int>(scanned.value->size()));
  for (int row = 0; row < scan_table_->rowCount(); ++row) {
    const scan_line& line = (*scanned.value)[static_cast<std::size_t>(row)];
    for (int c = 0; c < scan_columns; ++c) scan_table_->setItem(row, c, new QTableWidgetItem(line.cells[c]));
    // The pattern rides on the haplotype item for take_scan_row and shows as its tooltip; the
    // adjusted p item's tooltip tells how it was adjusted.
    scan_table_->item(row, haplotype_column)->setData(Qt::UserRole, line.pattern);
    scan_table_->item(row, haplotype_column)->setToolTip(line.pattern);
    scan_table_->item(row, adjusted_p_column)->setToolTip(line.adjusted_by);
  }
  // The first row is selected, so taking a row works at once.
  if (scan_table_->rowCount() > 0) scan_table_->selectRow(0);
}

void CohortDialog::take_scan_row() {
  // Each ticked site, in table order, takes the next letter of the pattern through its combo's
  // data, because the pattern was made over the ticked loci in that order. Ticking another locus
  // clears the scan, so the two stay matched. The model is then set from the row's model text.
  const int row = scan_table_->currentRow();
  if (row < 0) return show_error(QStringLiteral("スキャン結果の行を選んでください。"));
  show_error({});
  const QString pattern = scan_table_->item(row, haplotype_column)->data(Qt::UserRole).toString();
  qsizetype k = 0;
  for (int site = 0; site < site_table_->rowCount(); ++site) {
    if (site_table_->item(site, id_column)->checkState() != Qt::Checked) continue;
    auto* target = qobject_cast<QComboBox*>(site_table_->cellWidget(site, target_column));
    target->setCurrentIndex(target->findData(QString(pattern.at(k++))));
  }
  model_->setCurrentText(scan_table_->item(row, model_column)->text());
}

}  // namespace WFA
