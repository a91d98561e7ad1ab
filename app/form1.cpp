#include "form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

#include "background_job.h"
#include "base/c_format.h"
#include "chart_window.h"
#include "cohort_dialog.h"
#include "text/cp932.h"
#include "records/faults.h"
#include "text/field_splitter.h"
#include "input/genotype_choices.h"
#include "text/jp_texts.h"
#include "link_label.h"
#include "messages.h"
#include "print_lines.h"
#include "risk/prevalence.h"
#include "risk/result_texts.h"
#include "risk/risk_calculation.h"
#include "text/text_file.h"

using namespace velmora;

namespace WFA {

namespace {

QString from_cp932(std::string_view text) { return QString::fromStdString(cp932_to_utf8(text)); }
std::string to_cp932(const QString& text) { return utf8_to_cp932(text.toStdString()); }

// "ＭＳ ゴシック" and "MS UI Gothic" of the design, as Debian's Japanese fonts.
QFont fixed_gothic(qreal points) {
  QFont font(QStringLiteral("IPAGothic"));
  font.setPointSizeF(points);
  font.setFixedPitch(true);
  font.setStyleHint(QFont::Monospace);
  return font;
}

QFont ui_gothic(qreal points) {
  QFont font(QStringLiteral("IPAPGothic"));
  font.setPointSizeF(points);
  return font;
}

// Where the window keeps what it remembers between sessions: each phenotype's prevalence, under
// its name in hexadecimal UTF-8 (a name may hold any character).
const QString settings_organisation = QStringLiteral("Velmora");
const QString settings_application = QStringLiteral("velmora");
QString prevalence_key(const QString& phenotype) {
  return QStringLiteral("prevalence/") + QString::fromLatin1(phenotype.toUtf8().toHex());
}

constexpr qreal window_font_points = 9;
constexpr qreal text_font_points = 9;      // "ＭＳ ゴシック" 9 of the text boxes
constexpr qreal label_font_points = 9.75;  // "MS UI Gothic" 9.75 of labels and the exit button
constexpr qreal report_font_points = 10;   // "ＭＳ ゴシック" 10 of the printed report

const QColor pale_turquoise(175, 238, 238);
const QColor unmatched_colour(255, 200, 200);  // a locus text that is none of its choices
const QColor focus_colour(0, 90, 200);
const QColor locus_list_colour(255, 255, 192);
constexpr int genotype_code_max = 3;
constexpr int locus_list_item_height = 12;
constexpr int locus_column_step = 54;

// Locus controls: first row loci 1-10, second row 11-16; tab indices of list box / text box.
constexpr int locus_first_row_loci = 10;
constexpr int locus_x = 80;
constexpr int locus_row_list_y[2] = {92, 172};
constexpr int locus_row_text_y[2] = {140, 220};
// Locus names: a label above each list box, as wide as its column and as high as the gap above the
// list, in a font small enough for a 9-character rs ID; a longer name loses its middle, and one
// that would keep fewer than 3 of its characters is left to the tool tip.
constexpr int locus_name_width = locus_column_step;
constexpr int locus_name_height = 10;
constexpr int locus_name_pixels = 9;
constexpr int locus_name_legible = 3;
constexpr std::array<std::pair<int, int>, locus_controls> locus_tab_indices{{
    {86, 87}, {90, 88}, {92, 91}, {92, 91}, {94, 93}, {104, 103}, {98, 97}, {95, 96},
    {102, 99}, {101, 100}, {105, 106}, {108, 107}, {111, 110}, {112, 109}, {114, 113}, {124, 123},
}};

class busy_cursor {
 public:
  busy_cursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~busy_cursor() { QApplication::restoreOverrideCursor(); }
  busy_cursor(const busy_cursor&) = delete;
  busy_cursor& operator=(const busy_cursor&) = delete;
};

// The row of `list` that `text` stands for: a choice's whole text, or its digit alone; -1 for none.
int choice_row(const QListWidget* list, const QString& text) {
  for (int row = 0; row < list->count(); ++row) {
    const QString choice = list->item(row)->text();
    if (text == choice || (text.size() == 1 && choice.startsWith(text + QLatin1Char(':')))) return row;
  }
  return -1;
}

// Where a choice of a locus list keeps its genotype text ("T/T" of "2:T/T").
constexpr int genotype_role = Qt::UserRole;

// The largest font of `label` down to `smallest_pixels` in which `text` fits its width, else elided
// at the end; the whole text stays in the tool tip.
void fit_label(QLabel* label, const QString& text, int largest_pixels, int smallest_pixels) {
  QFont font = label->font();
  for (int pixels = largest_pixels; pixels >= smallest_pixels; --pixels) {
    font.setPixelSize(pixels);
    if (QFontMetrics(font).horizontalAdvance(text) <= label->width() || pixels == smallest_pixels) break;
  }
  label->setFont(font);
  label->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, label->width()));
  label->setToolTip(text);
}

void show_control_colour(QLabel* label) {
  label->setAutoFillBackground(true);
  QPalette colours = label->palette();
  colours.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
  label->setPalette(colours);
}

}  // namespace

Form1::Form1(Desktop& desktop, QWidget* parent)
    : QWidget(parent), bufs(2), desktop_(desktop), progress_delay_ms_(progress_dialog_delay_ms) {
  InitializeComponent();
}

Form1::~Form1() = default;

void Form1::InitializeComponent() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Velmora"));
  setFont(ui_gothic(window_font_points));
  resize(640, 693);

  auto place = [this](QWidget* control, const char* name, int x, int y, int width, int height,
                      int tab_index) {
    control->setParent(this);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(x, y, width, height);
    control->setProperty("TabIndex", tab_index);
  };
  auto make_label = [&](const char* name, const QString& text, int x, int y, int width, int height,
                        int tab_index) {
    auto* label = new QLabel(text);
    place(label, name, x, y, width, height, tab_index);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
  };

  label4 = make_label("label4", QStringLiteral("検体ID"), 9, 8, 63, 20, 134);
  label4->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  textBox_n = new QLineEdit;
  place(textBox_n, "textBox_n", 80, 8, 544, 19, 135);
  textBox_n->setFont(fixed_gothic(text_font_points));
  QPalette turquoise = textBox_n->palette();
  turquoise.setColor(QPalette::Base, pale_turquoise);
  textBox_n->setPalette(turquoise);

  label1 = make_label("label1", QStringLiteral("表現型"), 8, 36, 61, 20, 2);
  label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  comboBox1 = new QComboBox;
  place(comboBox1, "comboBox1", 80, 36, 250, 20, 38);
  comboBox1->setEditable(true);
  comboBox1->setInsertPolicy(QComboBox::NoInsert);
  comboBox1->addItems({QStringLiteral("NAT2副作用"), QStringLiteral("MTHFR副作用"),
                       QStringLiteral("MTHFR有効性"),
                       QStringLiteral("SAA（アミロイドーシス発症リスク）")});
  comboBox1->setEditText(QStringLiteral("NAT2副作用"));

  button2 = new QPushButton(QStringLiteral("リスク算出"));
  place(button2, "button2", 336, 36, 72, 24, 126);

  button3 = new QPushButton(QStringLiteral("終了"));
  place(button3, "button3", 416, 36, 72, 24, 129);
  button3->setFont(ui_gothic(label_font_points));

  button5 = new QPushButton(messages::charts_button());
  place(button5, "button5", 496, 36, 72, 24, 138);
  button5->setFont(ui_gothic(label_font_points));

  button6 = new QPushButton(QStringLiteral("コホート読込"));
  place(button6, "button6", 496, 62, 128, 20, 139);

  checkBox1 = new QCheckBox(QStringLiteral("標準推定法"));
  place(checkBox1, "checkBox1", 400, 62, 92, 20, 140);
  checkBox1->setToolTip(QStringLiteral(
      "この表現型の推定を標準の方法（ハーディー・ワインベルグ尤度の最尤推定、プロファイル尤度区間）で行う"));

  linkLabel1 = new LinkLabel;
  place(linkLabel1, "linkLabel1", 80, 68, 312, 14, 127);
  linkLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  labelR = make_label("labelR", QStringLiteral("遺伝子型"), 8, 92, 61, 16, 2);
  label2 = make_label("label2", QStringLiteral("発症確率"), 8, 252, 96, 16, 131);

  textBoxAA = new QPlainTextEdit;
  place(textBoxAA, "textBoxAA", 116, 252, 508, 96, 130);

  button4 = new QPushButton(QStringLiteral("印刷"));
  place(button4, "button4", 43, 288, 56, 24, 133);

  label5 = make_label("label5", QStringLiteral("case"), 44, 313, 32, 16, 137);
  label_case = make_label("label_case", QStringLiteral("0"), 80, 314, 35, 16, 136);
  label3 = make_label("label3", QStringLiteral("根拠となる推定値"), 8, 356, 104, 16, 132);

  textBoxA = new QPlainTextEdit;
  place(textBoxA, "textBoxA", 116, 356, 508, 304, 50);

  // The window's own addition: in the gap between the second row of loci and the risk text.
  genotypeUsed = make_label("genotypeUsed", QString(), 8, 240, 616, 12, 0);
  genotypeUsed->setTextInteractionFlags(Qt::TextSelectableByMouse);
  labelBasis = make_label("labelBasis", QString(), 8, 376, 104, 200, 140);
  labelBasis->setWordWrap(true);
  labelBasis->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  labelK = make_label("labelK", messages::prevalence_label(), 8, 598, 104, 28, 141);
  labelK->setWordWrap(true);
  textBoxK = new QLineEdit;
  place(textBoxK, "textBoxK", 8, 628, 104, 20, 142);

  linkLabel2 = new LinkLabel;
  place(linkLabel2, "linkLabel2", 250, 668, 312, 14, 128);
  linkLabel2->setAlignment(Qt::AlignRight | Qt::AlignTop);

  for (QLabel* label : {labelR, label2, label5, label_case, label3}) {
    label->setFont(ui_gothic(label_font_points));
    show_control_colour(label);
  }
  for (QPlainTextEdit* text : {textBoxAA, textBoxA}) {
    text->setFont(fixed_gothic(text_font_points));
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setTabChangesFocus(true);  // Tab leaves a result box rather than being typed into it
  }

  for (int k = 1; k <= locus_controls; ++k) {
    const int row = k <= locus_first_row_loci ? 0 : 1;
    const int column = row == 0 ? k - 1 : k - 1 - locus_first_row_loci;
    const int x = locus_x + locus_column_step * column;
    const auto [list_tab, text_tab] = locus_tab_indices[k - 1];

    auto* list = new QListWidget;
    place(list, c_format("listBox%d", k).c_str(), x, locus_row_list_y[row], 46, 48, list_tab);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFrameShape(QFrame::NoFrame);
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette yellow = list->palette();
    yellow.setColor(QPalette::Base, locus_list_colour);
    list->setPalette(yellow);

    auto* text = new QLineEdit;
    place(text, c_format("textBox%d", k).c_str(), x, locus_row_text_y[row], 46, 19, text_tab);
    QPalette white = text->palette();
    white.setColor(QPalette::Base, Qt::white);
    text->setPalette(white);
    text->setStyleSheet(QStringLiteral("QLineEdit:focus { border: 2px solid %1; }").arg(focus_colour.name()));

    auto* name = new QLabel;
    place(name, c_format("locusName%d", k).c_str(), x - (locus_name_width - list->width()) / 2,
          locus_row_list_y[row] - locus_name_height, locus_name_width, locus_name_height, 0);
    QFont small = name->font();
    small.setPixelSize(locus_name_pixels);
    name->setFont(small);
    name->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);

    locus_lists[k - 1] = list;
    locus_texts[k - 1] = text;
    locus_names[k - 1] = name;
  }
  set_tab_order();

  connect(comboBox1, &QComboBox::currentIndexChanged, this, &Form1::comboBox1_SelectedIndexChanged);
  connect(button2, &QPushButton::clicked, this, &Form1::button2_Click);
  connect(button3, &QPushButton::clicked, this, &Form1::button3_Click);
  connect(button4, &QPushButton::clicked, this, &Form1::button4_Click);
  connect(button5, &QPushButton::clicked, this, &Form1::button5_Click);
  connect(button6, &QPushButton::clicked, this, &Form1::button6_Click);
  connect(checkBox1, &QCheckBox::toggled, this, [this](bool on) {
    const int i = comboBox1->currentIndex();
    if (i >= 0 && i < in_file.count) standard_estimator_[in_file.phenotype_name[i]] = on;
  });
  connect(linkLabel1, &LinkLabel::linkClicked, this, &Form1::linkLabel1_LinkClicked);
  connect(linkLabel2, &LinkLabel::linkClicked, this, &Form1::linkLabel2_LinkClicked);
  constexpr std::array<void (Form1::*)(), locus_controls> locus_handlers{
      &Form1::listBox1_SelectedIndexChanged,  &Form1::listBox2_SelectedIndexChanged,
      &Form1::listBox3_SelectedIndexChanged,  &Form1::listBox4_SelectedIndexChanged,
      &Form1::listBox5_SelectedIndexChanged,  &Form1::listBox6_SelectedIndexChanged,
      &Form1::listBox7_SelectedIndexChanged,  &Form1::listBox8_SelectedIndexChanged,
      &Form1::listBox9_SelectedIndexChanged,  &Form1::listBox10_SelectedIndexChanged,
      &Form1::listBox11_SelectedIndexChanged, &Form1::listBox12_SelectedIndexChanged,
      &Form1::listBox13_SelectedIndexChanged, &Form1::listBox14_SelectedIndexChanged,
      &Form1::listBox15_SelectedIndexChanged, &Form1::listBox16_SelectedIndexChanged,
  };
  for (int k = 0; k < locus_controls; ++k) {
    connect(locus_lists[k], &QListWidget::itemSelectionChanged, this, locus_handlers[k]);
    connect(locus_texts[k], &QLineEdit::textChanged, this, [this, k] { locus_text_changed(k + 1); });
  }

  printDocument1.start = [this] { ipage = 0; };
  printDocument1.print_page = [this](page_surface& e) { return printDocument1_PrintPage(e); };
}

// Tab goes as one reads and types: sample ID, phenotype and its settings, the loci's text boxes left
// to right (hidden ones are passed over), then the buttons, links and result boxes. The lists are
// for the mouse: a text box takes the same genotype by its digit, so typing "0 Tab 2 Tab ..."
// fills locus by locus.
void Form1::set_tab_order() {
  // The phenotype's settings (estimator, prevalence) come with the phenotype, before its loci.
  std::vector<QWidget*> order{textBox_n, comboBox1, checkBox1, textBoxK};
  order.insert(order.end(), locus_texts.begin(), locus_texts.end());
  order.insert(order.end(), {button2, button4, button5, button6, button3, linkLabel1, linkLabel2,
                             textBoxAA, textBoxA});
  for (QListWidget* list : locus_lists) list->setFocusPolicy(Qt::ClickFocus);
  for (std::size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void Form1::showEvent(QShowEvent* event) {
  if (!loaded_) {
    loaded_ = true;
    Form1_Load();
  }
  QWidget::showEvent(event);
}

void Form1::show_message(const QString& text, const QString& caption) {
  desktop_.message_box(text, caption, message_buttons::ok);
}

void Form1::Form1_Load() {
  for (int k = 1; k <= locus_controls; ++k) hide_locus(k);
  if (!load_control_table()) return;
  // Showing the first name selects the first entry, so its loci are there at once.
  comboBox1->setCurrentIndex(0);
  comboBox1_SelectedIndexChanged();
}

// Reads the control table into the phenotype box, showing the first name; false (with a message)
// when it offers no entry.
bool Form1::load_control_table() {
  std::string names;
  bool table_read = true;
  try {
    names = read_control(in_file);
  } catch (const input_error& error) {
    table_read = false;
    in_file = {};
    show_message(messages::control_table_unreadable(error), from_cp932(jp::caption_error));
  }

  // The phenotype box offers the table's entries only: an empty name list splits into one empty
  // field, which is no entry.
  QStringList entries;
  if (in_file.count > 0)
    for (const auto& name : splitm(names)) entries.push_back(from_cp932(name));

  {
    const QSignalBlocker quiet(comboBox1);
    comboBox1->clear();
    comboBox1->addItems(entries);
    comboBox1->setEditText(entries.isEmpty() ? QString() : from_cp932(in_file.phenotype_name[0]));
  }
  if (entries.isEmpty() && table_read)
    show_message(messages::control_table_without_entries(), from_cp932(jp::caption_error));
  return !entries.isEmpty();
}

void Form1::comboBox1_SelectedIndexChanged() { button1_Click(); }

void Form1::button1_Click() {
  const int i = comboBox1->currentIndex();
  if (i < 0 || i >= in_file.count) return;  // no entry selected: nothing to load
  {
    const QSignalBlocker quiet(checkBox1);
    checkBox1->setChecked(standard_estimator_[in_file.phenotype_name[i]]);
  }

  std::vector<data_file_locus> loci;
  std::string trace;
  std::optional<QString> refusal;
  bool missing_loci = false;
  try {
    read_dat(in_file.data_file[i], nzai, ndat, &trace);
    loci = read_loci(in_file.data_file[i]);
  } catch (const input_error& error) {
    nzai = 0;
    // A missing file and a locus count field reading 0 keep the original message.
    missing_loci = error.fault() == input_fault::cannot_open ||
                   (error.fault() == input_fault::too_few_loci && std::atoi(error.detail().c_str()) == 0);
    if (!missing_loci) refusal = messages::phenotype_refused(error);
  } catch (...) {
    nzai = 0;
    refusal = messages::describe(std::current_exception());
  }
  try {
    write_file_atomically(read_dat_trace_name, to_crlf(trace));
  } catch (const output_error&) {
    // The trace is for diagnosis only; a working directory that takes no files does not stop
    // the selection.
  }

  linkLabel1->setText(from_cp932(in_file.data_file[i]));
  linkLabel2->setText(from_cp932(in_file.output_file[i]));
  textBoxK->setText(QSettings(settings_organisation, settings_application)
                        .value(prevalence_key(comboBox1->currentText()))
                        .toString());

  if (missing_loci) {
    show_message(from_cp932(jp::msg_no_loci_data));
    return;
  }
  if (refusal) {
    show_message(*refusal, from_cp932(jp::caption_error));
    return;
  }

  alleles_.reset();
  try {
    alleles_ = find_allele_table(in_file.data_file[i]);
  } catch (const input_error& error) {
    show_message(messages::allele_table_refused(error), from_cp932(jp::caption_error));
  }

  shown_locus_names_.clear();
  for (int k = 1; k <= locus_controls; ++k) {
    if (k <= nzai) {
      show_locus(k, loci[k - 1]);
      shown_locus_names_.push_back(from_cp932(loci[k - 1].name));
    } else {
      hide_locus(k);
    }
  }
  label_loci();
}

// Lists locus k's choices under its name; the name and alleles go on all its controls as a tool
// tip, so that a genotype cannot be entered at the wrong locus unnoticed.
void Form1::show_locus(int k, const data_file_locus& locus) {
  QListWidget* list = locus_lists[k - 1];
  QLineEdit* text = locus_texts[k - 1];
  QLabel* name = locus_names[k - 1];
  const QString full_name = from_cp932(locus.name);
  const bool two_alleles = locus.alleles.number_of_allele == 2;
  const QString tip = messages::locus_tip(full_name, from_cp932(locus.alleles.first),
                                          two_alleles ? from_cp932(locus.alleles.second) : QString());
  for (QWidget* control : std::initializer_list<QWidget*>{list, text, name}) control->setToolTip(tip);

  listbox_modify(list, locus.alleles);
  text->clear();
  locus_text_changed(k);  // an empty box: unmarked, the fresh list without selection
  // A one-choice locus with a short allele name is filled in.
  constexpr std::size_t prefilled_below = 8;
  const std::vector<std::string> choices = choice_texts(locus.alleles);
  if (choices.size() == 1 && choices[0].size() < prefilled_below) text->setText(from_cp932(choices[0]));

  name->setText(full_name);
  for (QWidget* control : std::initializer_list<QWidget*>{list, text, name}) control->show();
}

// Each shown locus's name above its list: elided in the middle; where that leaves two labels alike,
// each label shows its locus number and the part of the name in which the names differ.
void Form1::label_loci() {
  const auto loci = shown_locus_names_.size();
  if (loci == 0) return;
  // The beginning and end that all the names share.
  const QString& first = shown_locus_names_[0];
  qsizetype prefix = first.size(), suffix = first.size();
  for (const QString& name : shown_locus_names_) {
    qsizetype p = 0, q = 0;
    while (p < prefix && p < name.size() && name[p] == first[p]) ++p;
    while (q < suffix && q < name.size() && name[name.size() - 1 - q] == first[first.size() - 1 - q]) ++q;
    prefix = p;
    suffix = q;
  }
  QStringList shown;
  for (std::size_t k = 0; k < loci; ++k) {
    QLabel* label = locus_names[k];
    shown << label->fontMetrics().elidedText(shown_locus_names_[k], Qt::ElideMiddle, label->width());
  }
  const bool alike = QSet<QString>(shown.begin(), shown.end()).size() < shown.size();
  for (std::size_t k = 0; k < loci; ++k) {
    QLabel* label = locus_names[k];
    const QString& name = shown_locus_names_[k];
    QString text = shown[static_cast<qsizetype>(k)];
    if (alike) {
      const qsizetype from = std::min(prefix, name.size() - 1);
      const QString differing = name.mid(from, std::max<qsizetype>(1, name.size() - from - suffix));
      text = label->fontMetrics().elidedText(QStringLiteral("%1:%2").arg(k + 1).arg(differing), Qt::ElideMiddle,
                                             label->width());
    }
    const bool legible = text == name || text.size() > locus_name_legible;
    label->setText(legible ? text : QString());
  }
}

void Form1::hide_locus(int k) {
  for (QWidget* control :
       std::initializer_list<QWidget*>{locus_lists[k - 1], locus_texts[k - 1], locus_names[k - 1]}) {
    control->setToolTip(QString());
    control->hide();
  }
}

void Form1::listbox_modify(QListWidget* listBoxi, const locus_alleles& alleles) {
  const QSignalBlocker quiet(listBoxi);
  listBoxi->clear();
  const std::vector<std::string> choices = choice_texts(alleles);
  const std::vector<std::string> genotypes = genotype_texts(alleles);
  for (std::size_t code = 0; code < choices.size(); ++code) {
    auto* item = new QListWidgetItem(from_cp932(choices[code]), listBoxi);
    item->setData(genotype_role, from_cp932(genotypes[code]));
    item->setSizeHint(QSize(listBoxi->width(), locus_list_item_height));
  }
  listBoxi->setCurrentRow(-1);
  listBoxi->clearSelection();
}

void Form1::locus_selection_changed(int k) {
  const QList<QListWidgetItem*> selected = locus_lists[k - 1]->selectedItems();
  locus_texts[k - 1]->setText(selected.isEmpty() ? QString() : selected.front()->text());
}

// The list follows its text box, so that both show the genotype the calculation will use; a text
// that is none of the choices is marked at once (the calculation reads its first digit, as always).
void Form1::locus_text_changed(int k) {
  QListWidget* list = locus_lists[k - 1];
  QLineEdit* text = locus_texts[k - 1];
  const int row = choice_row(list, text->text());
  {
    const QSignalBlocker quiet(list);
    if (row < 0) {
      list->clearSelection();
      list->setCurrentRow(-1, QItemSelectionModel::Clear);
    } else {
      list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }
    list->viewport()->update();
  }
  const bool unmatched = row < 0 && !text->text().isEmpty();
  text->setProperty("unmatched", unmatched);
  QPalette colours = text->palette();
  colours.setColor(QPalette::Base, unmatched ? unmatched_colour : QColor(Qt::white));
  text->setPalette(colours);
  const QString tip = list->toolTip();
  text->setToolTip(unmatched ? tip + QLatin1Char('\n') + messages::genotype_not_a_choice_tip() : tip);
}

// `breakdown`: the named diplotypes, a line each, for the tool tip under the whole line.
void Form1::show_genotype_used(const QString& line, const QString& breakdown) {
  if (line.isEmpty()) {
    genotypeUsed->clear();
    genotypeUsed->setToolTip(QString());
    return;
  }
  constexpr int largest_pixels = 11, smallest_pixels = 8;
  fit_label(genotypeUsed, messages::genotype_used(line), largest_pixels, smallest_pixels);
  if (!breakdown.isEmpty()) genotypeUsed->setToolTip(genotypeUsed->toolTip() + QLatin1Char('\n') + breakdown);
}

namespace {

// The genotype line's named diplotype (the breakdown's first row) and, for its tool tip, every
// row named; both empty without an allele table.
std::pair<QString, QString> named_rows_texts(const risk_outcome& outcome) {
  if (outcome.named_rows.empty()) return {};
  const std::vector<reported_diplotype>& rows = outcome.report.keyin.rows;
  QStringList lines;
  for (const std::string& line : named_breakdown_lines(outcome)) lines << from_cp932(line);
  const named_diplotype& top = outcome.named_rows.front();
  return {messages::named_diplotype(from_cp932(diplotype_name_text(top)), from_cp932(top.phenotype_class),
                                    rows.front().probability, rows.size() == 1),
          lines.join(QLatin1Char('\n'))};
}

}  // namespace

// Results, genotype line and charts of an earlier calculation, when they no longer belong to what
// the window shows.
void Form1::clear_results() {
  textBoxAA->clear();
  textBoxA->clear();
  show_genotype_used(QString());
  charts_.reset();
  if (chart_window_) chart_window_->close();
}

void Form1::listBox1_SelectedIndexChanged() { locus_selection_changed(1); }
void Form1::listBox2_SelectedIndexChanged() { locus_selection_changed(2); }
void Form1::listBox3_SelectedIndexChanged() { locus_selection_changed(3); }
void Form1::listBox4_SelectedIndexChanged() { locus_selection_changed(4); }
void Form1::listBox5_SelectedIndexChanged() { locus_selection_changed(5); }
void Form1::listBox6_SelectedIndexChanged() { locus_selection_changed(6); }
void Form1::listBox7_SelectedIndexChanged() { locus_selection_changed(7); }
void Form1::listBox8_SelectedIndexChanged() { locus_selection_changed(8); }
void Form1::listBox9_SelectedIndexChanged() { locus_selection_changed(9); }
void Form1::listBox10_SelectedIndexChanged() { locus_selection_changed(10); }
void Form1::listBox11_SelectedIndexChanged() { locus_selection_changed(11); }
void Form1::listBox12_SelectedIndexChanged() { locus_selection_changed(12); }
void Form1::listBox13_SelectedIndexChanged() { locus_selection_changed(13); }
void Form1::listBox14_SelectedIndexChanged() { locus_selection_changed(14); }
void Form1::listBox15_SelectedIndexChanged() { locus_selection_changed(15); }
void Form1::listBox16_SelectedIndexChanged() { locus_selection_changed(16); }

void Form1::button2_Click() {
  const std::string sample_id = to_cp932(textBox_n->text());
  if (sample_id != textBox_nBefor) {
    if (bufs.size() > 2) {
      const message_answer answer = desktop_.message_box(
          from_cp932(jp::msg_sample_changed), from_cp932(jp::caption_choice), message_buttons::yes_no);
      if (answer == message_answer::yes) {
        show_message(from_cp932(jp::msg_cleared), from_cp932(jp::caption_result));
        bufs.resize(2);
        genotype_notes_.clear();
        ncase = 0;
      } else {
        show_message(from_cp932(jp::msg_id_changed), from_cp932(jp::caption_result));
      }
    }
    textBox_nBefor = sample_id;
  }

  if (nzai == 0) {
    show_message(from_cp932(jp::msg_select_first), from_cp932(jp::caption_error));
    return;
  }

  risk_request request;
  if (!read_prevalence(request.prevalence)) return;
  request.data_file = to_cp932(linkLabel1->text());
  request.estimates_file = to_cp932(linkLabel2->text());
  request.trace_dir.emplace(1, '.');  // the working directory
  request.expected_loci = nzai;
  request.expected_subjects = ndat;
  if (checkBox1->isChecked()) request.estimator.kind = estimator_kind::standard;
  request.alleles = alleles_;
  std::vector<std::string> genotype_texts, names, genotypes;
  for (int k = 1; k <= nzai; ++k) {
    const QString text = locus_texts[k - 1]->text();
    if (text.isEmpty()) {
      show_message(from_cp932(jp::msg_genotype_missing), from_cp932(jp::caption_error));
      return;
    }
    genotype_texts.push_back(to_cp932(text));
    // The code is the digit that begins the text; any other first byte stands for code 0. A text
    // that is none of the choices is marked in its box, and the genotype line says what was used.
    const unsigned char first = static_cast<unsigned char>(genotype_texts.back()[0]);
    const int code = first >= '0' && first <= '9' ? first - '0' : 0;
    const QString name = k <= static_cast<int>(shown_locus_names_.size()) ? shown_locus_names_[k - 1] : QString();
    if (code > genotype_code_max) {
      show_message(messages::genotype_not_a_choice(name, text), from_cp932(jp::caption_error));
      return;
    }
    const int row = choice_row(locus_lists[k - 1], QString::number(code));
    names.push_back(to_cp932(name));
    genotypes.push_back(to_cp932(row < 0 ? text : locus_lists[k - 1]->item(row)->data(genotype_role).toString()));
    request.genotype.push_back(static_cast<std::uint8_t>(code));
  }

  job_result<risk_outcome> run;
  {
    const busy_cursor busy;
    background_job job(this, messages::progress_title(), progress_delay_ms_);
    request.progress = job.progress();
    run = job.run<risk_outcome>([&request](const stop_request& stop) {
      request.stop = &stop;
      return run_risk_calculation(request);
    });
  }
  if (run.cancelled) return;  // everything stays as it was
  if (run.failure) {
    show_message(messages::calculation_failed(messages::describe(run.failure)),
                 from_cp932(jp::caption_error));
    return;
  }
  const risk_outcome& outcome = *run.value;

  textBoxA->setPlainText(from_cp932(outcome.population_text));
  textBoxAA->setPlainText(from_cp932(outcome.risk_text));
  labelBasis->setText(messages::calculation_basis(outcome, class_labels(outcome.report.model, outcome.report.loci)));
  labelBasis->setStyleSheet(messages::basis_warns(outcome) ? QStringLiteral("color: red") : QString());
  g_Data.Number_of_Loci = outcome.population.Number_of_Loci;
  g_Data.Number_of_Subjects = outcome.population.Number_of_Subjects;

  const std::string named_genotype = named_genotype_line(names, genotypes);
  const auto [named_top, named_breakdown] = named_rows_texts(outcome);
  show_genotype_used(named_top.isEmpty() ? from_cp932(named_genotype)
                                         : from_cp932(named_genotype) + QStringLiteral("  ") + named_top,
                     named_breakdown);

  const std::vector<std::string> block =
      calculation_block(to_cp932(comboBox1->currentText()), genotype_texts, outcome.risk_text);
  genotype_notes_[bufs.size() + genotype_note_line(genotype_texts.size())] = named_genotype;
  bufs.insert(bufs.end(), block.begin(), block.end());
  ++ncase;
  label_case->setText(QString::number(ncase));

  try {
    charts_ = make_chart_data(outcome);
  } catch (const std::bad_alloc&) {
    charts_.reset();  // no charts rather than those of an earlier calculation
  }
  chart_caption_ = textBox_n->text().isEmpty()
                       ? comboBox1->currentText()
                       : comboBox1->currentText() + QStringLiteral(" / ") + textBox_n->text();
  if (chart_window_ && charts_) chart_window_->show_data(*charts_, chart_caption_);

  if (outcome.estimates_error)
    show_message(messages::estimates_not_written(*outcome.estimates_error),
                 from_cp932(jp::caption_error));
}

bool Form1::read_prevalence(double& prevalence) {
  const QString text = textBoxK->text().trimmed();
  const QString key = prevalence_key(comboBox1->currentText());
  QSettings settings(settings_organisation, settings_application);
  if (text.isEmpty()) {
    settings.remove(key);
    return true;
  }
  bool number = false;
  prevalence = text.toDouble(&number);
  if (!number || !is_prevalence(prevalence)) {
    show_message(messages::prevalence_refused(text), from_cp932(jp::caption_error));
    return false;
  }
  settings.setValue(key, text);
  return true;
}

void Form1::button3_Click() { QCoreApplication::exit(0); }

// Opens the chart window of the last calculation, or brings it to the front.
void Form1::button5_Click() {
  if (!charts_) {
    show_message(messages::nothing_to_chart(), messages::charts_button());
    return;
  }
  if (!chart_window_) {
    chart_window_ = new ChartWindow(desktop_, this);
    chart_window_->show_data(*charts_, chart_caption_);
  }
  chart_window_->show();
  chart_window_->raise();
  chart_window_->activateWindow();
}

// Imports a cohort into the control table, then shows the table again with the new phenotype
// selected, its loci at once in the controls.
void Form1::button6_Click() {
  CohortDialog dialog(desktop_, this);
  dialog.set_progress_delay(progress_delay_ms_);
  if (dialog.exec() != QDialog::Accepted) return;
  // The results shown were of another phenotype: they go, and the import says what it wrote.
  clear_results();
  textBoxA->setPlainText(dialog.imported_summary());
  if (!load_control_table()) return;
  const int entry = comboBox1->findText(dialog.imported_name());
  {
    const QSignalBlocker quiet(comboBox1);
    comboBox1->setCurrentIndex(entry);
  }
  comboBox1_SelectedIndexChanged();
}

void Form1::button4_Click() {
  const local_time now = desktop_.now();
  ymdhm = c_format("%4d/%02d/%02d %02d:%02d", now.year, now.month, now.day, now.hour, now.minute);
  bufs[0] = sample_id_line(to_cp932(textBox_n->text()));
  bufs[1] = header_rule_line();

  job_lines_ = print_job_lines(bufs);
  job_notes_ = print_job_notes(bufs, genotype_notes_);
  ipage = 0;
  npage = page_total(job_lines_.size());
  desktop_.print(printDocument1);
}

bool Form1::printDocument1_PrintPage(page_surface& e) {
  ++ipage;
  return draw_report_page(e, fixed_gothic(report_font_points), ymdhm, job_lines_, ipage, npage, job_notes_);
}

void Form1::open_link(LinkLabel* link) {
  link->setLinkVisited(true);
  if (!desktop_.open_file(link->text()))
    show_message(QStringLiteral("Unable to open link that was clicked."));
}

void Form1::linkLabel1_LinkClicked() { open_link(linkLabel1); }
void Form1::linkLabel2_LinkClicked() { open_link(linkLabel2); }

}  // namespace WFA
