// The main window driven as a user would: start-up from control.txt, phenotype selection, genotype
// entry, the risk action with its messages, and the block each calculation adds to the report.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <memory>

#include "text/cp932.h"
#include "fake_desktop.h"
#include "text/field_splitter.h"
#include "chart_window.h"
#include "form1.h"
#include "input/genotype_choices.h"
#include "text/jp_texts.h"
#include "link_label.h"
#include "window_fixture.h"

using namespace velmora;

using namespace WFA;
using namespace WFA::fixture;

namespace {

QString jp_text(const char* cp932_text) { return QString::fromStdString(cp932_to_utf8(cp932_text)); }

QStringList items_of(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text());
  return out;
}

const QStringList two_allele_choices{"0:A/A", "1:A/G", "2:G/G", "3:不明"};

// Ten loci and 300 subjects with codes spread over 0 to 3: about two seconds of estimation.
std::string long_run_file() {
  constexpr int loci = 10, subjects = 300;
  std::string out = "long run\n" + std::to_string(loci) + "\t" + std::to_string(subjects) + "\n";
  for (int j = 1; j <= loci; ++j) out += "L" + std::to_string(j) + "\tA\tG\n";
  std::uint32_t x = 1;
  for (int s = 0; s < subjects; ++s) {
    out += "S" + std::to_string(s + 1) + "\t" + std::to_string(s % 2);
    for (int j = 0; j < loci; ++j) {
      x = x * 1103515245u + 12345u;
      out += "\t" + std::to_string((x >> 16) % 4);
    }
    out += "\n";
  }
  return out + "DOMINANT\t1\n";
}

}  // namespace

class Form1Test : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<working_folder> folder_;
  FakeDesktop desktop_;

  std::unique_ptr<Form1> open_window() {
    auto window = std::make_unique<Form1>(desktop_);
    window->show();
    return window;
  }
  // The report as "印刷" prints it now.
  QStringList printed_report(const form_controls& c) {
    c.button4->click();
    return desktop_.report_lines();
  }
  QString path(const char* name) const { return folder_->filePath(QString::fromLatin1(name)); }
  void write(const char* name, const std::string& bytes) { write_bytes(path(name), bytes); }

  // Visible locus controls, as the numbers 1 ... 16 of the loci whose list box and text box both show.
  static QList<int> shown_loci(const form_controls& c) {
    QList<int> shown;
    for (int k = 1; k <= locus_controls; ++k) {
      const bool list_shown = !c.listBox(k)->isHidden();
      const bool text_shown = !c.textBox(k)->isHidden();
      if (list_shown != text_shown) qWarning("locus %d: list and text box differ", k);
      if (list_shown && text_shown) shown.push_back(k);
    }
    return shown;
  }
  static QList<int> loci_up_to(int n) {
    QList<int> out;
    for (int k = 1; k <= n; ++k) out.push_back(k);
    return out;
  }

  // Fills every shown locus with its first choice and presses "リスク算出".
  static void calculate(const form_controls& c) {
    c.calculate([](int, int) { return 0; });
  }

 private slots:
  void init() {
    folder_ = std::make_unique<working_folder>();
    QVERIFY(folder_->dir.isValid());
    desktop_ = FakeDesktop{};
  }
  void cleanup() {
    folder_.reset();
  }

  void windowLayout() {
    const auto window = std::make_unique<Form1>(desktop_);
    const form_controls c(*window);
    QCOMPARE(window->windowTitle(), QString("Velmora"));
    QCOMPARE(window->size(), QSize(640, 693));
    QCOMPARE(c.button2->text(), QString("リスク算出"));
    QCOMPARE(c.button2->geometry(), QRect(336, 36, 72, 24));
    QCOMPARE(c.textBoxA->geometry(), QRect(116, 356, 508, 304));
    QCOMPARE(c.textBox_n->font().family(), QString("IPAGothic"));
    QCOMPARE(c.button3->font().family(), QString("IPAPGothic"));
    QCOMPARE(c.button3->font().pointSizeF(), 9.75);
    QCOMPARE(c.label_case->text(), QString("0"));
    QCOMPARE(c.comboBox1->currentText(), QString("NAT2副作用"));
    // Second row: locus 11 under locus 1, locus 16 six columns on; column step 54.
    QCOMPARE(c.listBox(16)->geometry(), QRect(350, 172, 46, 48));
    QCOMPARE(c.textBox(10)->geometry(), QRect(566, 140, 46, 19));
  }

  // Tab and Shift+Tab go through the shown loci's text boxes left to right, row after row, each
  // showing its focus; typing "0 Tab 2 Tab ..." fills the loci in order and their lists follow.
  void tabGoesThroughTheLociLeftToRight() {
    write_control(folder_->path(), {{"十二座位", "twelve.txt", "twelve_out.txt"}});
    write("twelve.txt", data_file(12));
    const auto window = open_window();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    const form_controls c(*window);
    // The phenotype's settings come between the phenotype and its loci.
    c.comboBox1->setFocus();
    QTest::keyClick(c.comboBox1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("checkBox1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("textBoxK"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    for (int k = 1; k <= 12; ++k) {
      QWidget* focused = QApplication::focusWidget();
      QCOMPARE(focused, static_cast<QWidget*>(c.textBox(k)));
      QVERIFY(focused->isVisible() && focused->styleSheet().contains(":focus"));
      QTest::keyClicks(focused, QString::number(k % 3));
      QTest::keyClick(focused, Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(c.button2));  // hidden loci 13-16 passed over
    for (int k = 1; k <= 12; ++k) {
      QCOMPARE(c.textBox(k)->text(), QString::number(k % 3));
      QCOMPARE(c.listBox(k)->currentRow(), k % 3);
      QCOMPARE(c.listBox(k)->selectedItems().size(), 1);
    }
    for (int k = 12; k >= 10; --k) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
      QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(c.textBox(k)));
    }
    // The result boxes pass Tab on rather than taking it as text.
    c.textBoxAA->setFocus();
    QTest::keyClick(c.textBoxAA, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(c.textBoxA));
    QVERIFY(c.textBoxAA->toPlainText().isEmpty());
  }

  // A locus's list and text box show the same genotype whichever is used; a text that is none of
  // the choices is marked at once and not calculated.
  void listAndTextBoxAgree() {
    write_control(folder_->path(), {{"四座位", "four.txt", "four_out.txt"}});
    write("four.txt", data_file({{"A", "G", "rs1041983"}, {"A", "G"}, {"C", "T"}, {"A", "G"}}));
    const auto window = open_window();
    const form_controls c(*window);
    const auto marked = [](const QLineEdit* box) {
      const bool red = box->palette().color(QPalette::Base) != QColor(Qt::white);
      if (red != box->property("unmatched").toBool()) qWarning("colour and mark differ");
      return red;
    };
    struct typed {
      const char* text;
      int row;  // -1: no choice
    };
    for (const typed& t : {typed{"2", 2}, {"1:A/G", 1}, {"3:不明", 3}, {"x", -1}, {"2:A/A", -1}, {"4", -1},
                           {"0", 0}, {"2:G/G ", -1}, {"", -1}}) {
      c.textBox(1)->setText(t.text);
      const QByteArray where = QByteArray("typed ") + t.text;
      QVERIFY2(c.listBox(1)->currentRow() == t.row, where);
      QVERIFY2(c.listBox(1)->selectedItems().size() == (t.row >= 0 ? 1 : 0), where);
      QVERIFY2(marked(c.textBox(1)) == (t.row < 0 && *t.text != '\0'), where);
      QVERIFY2(c.textBox(1)->text() == QString(t.text), where);  // what was typed stays
    }
    c.listBox(3)->setCurrentRow(1);
    QCOMPARE(c.textBox(3)->text(), QString("1:C/T"));
    QVERIFY(!marked(c.textBox(3)));

    // Typed keys, as a user does.
    c.textBox(2)->setFocus();
    QTest::keyClicks(c.textBox(2), "1");
    QCOMPARE(c.listBox(2)->currentItem()->text(), QString("1:A/G"));
    QTest::keyClicks(c.textBox(2), "x");
    QVERIFY(marked(c.textBox(2)) && c.listBox(2)->selectedItems().isEmpty());

    // A code above 3 stops the calculation with the locus's name; nothing is read or written.
    c.textBox(1)->setText("4");
    c.listBox(2)->setCurrentRow(0);
    c.listBox(4)->setCurrentRow(0);
    c.button2->click();
    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    QVERIFY2(desktop_.messages[0].text.contains("rs1041983") && desktop_.messages[0].text.contains("「4」"),
             qPrintable(desktop_.messages[0].text));
    QVERIFY(!QFileInfo::exists(path("four_out.txt")));
    QCOMPARE(printed_report(c).size(), 2);
    QCOMPARE(c.label_case->text(), QString("0"));

    // A new phenotype's boxes start empty, unmarked, their lists without a selection.
    c.comboBox1->setCurrentIndex(-1);
    c.comboBox1->setCurrentIndex(0);
    QVERIFY(!marked(c.textBox(1)) && c.listBox(1)->selectedItems().isEmpty());
  }

  // With an allele table beside the data file the genotype line ends with the named diplotype and
  // its class, every breakdown row named in its tool tip; a wrong table is said in Japanese with
  // its file and line, and the calculation goes on without names.
  void theGenotypeLineNamesTheDiplotypeFromTheAlleleTable() {
    write_control(folder_->path(), {{"三座位", "three.txt", "three_out.txt"}});
    write("three.txt", data_file({{"C", "T", "rs1041983"}, {"A", "G", "rs1801280"}, {"A", "", "rs1208"}}));
    const std::string table = "loci\trs1041983\trs1801280\trs1208\n"
                              "allele\tC\tA\tA\tG*1\t正常\n"
                              "allele\tT\t*\tA\tG*2\t低下\n"
                              "class\t低下\t正常\t中間型\n";
    write("three_alleles.tsv", table);
    const QString line = "rs1041983 C/T  rs1801280 A/A  rs1208 A/A";
    {
      const auto window = open_window();
      const form_controls c(*window);
      const auto* used = named<QLabel>(*window, "genotypeUsed");
      c.textBox(1)->setText("1");
      c.textBox(2)->setText("0");
      c.textBox(3)->setText("0");
      c.button2->click();
      QVERIFY2(desktop_.messages.empty(), desktop_.messages.empty() ? "" : qPrintable(desktop_.messages[0].text));
      QCOMPARE(used->toolTip(), "使用した遺伝子型：" + line + "  G*1/*2 中間型\nCAA TAA  G*1/*2  中間型  1.0000");
      // An unknown locus allows several diplotypes: the top one says its probability.
      c.textBox(2)->setText("3");
      c.button2->click();
      const QStringList tip = used->toolTip().split('\n');
      QVERIFY2(tip.size() > 2 && tip[0].contains(QRegularExpression("  G\\*1/\\*2 中間型（確率 0\\.\\d{4}）$")),
               qPrintable(used->toolTip()));
      QCOMPARE(printed_report(c)[4], QString());  // the printout's lines stay as they were
    }
    write("three_alleles.tsv", "loci\trs1041983\trs1801280\trs1208\nallele\tC\tA\tG\tG*1\n");
    const auto window = open_window();
    const form_controls c(*window);
    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    const QString message = desktop_.messages[0].text;
    QVERIFY2(message.contains("three_alleles.tsv") && message.contains("2 行目") && message.contains("rs1208") &&
                 message.contains("「G」"),
             qPrintable(message));
    c.textBox(1)->setText("1");
    c.textBox(2)->setText("0");
    c.textBox(3)->setText("0");
    c.button2->click();
    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    QCOMPARE(named<QLabel>(*window, "genotypeUsed")->toolTip(), "使用した遺伝子型：" + line);
  }

  // Beside the results and on the printout, the genotype used with the loci's names; the report's
  // lines stay where they were, the genotype going on the blank line under the genotype line.
  void theGenotypeUsedIsNamedLocusByLocus() {
    write_control(folder_->path(), {{"三座位", "three.txt", "three_out.txt"}, {"十六座位", "sixteen.txt", "sixteen_out.txt"}});
    write("three.txt", data_file({{"C", "T", "rs1041983"}, {"A", "G", "rs1801280"}, {"A", "", "rs1208"}}));
    std::vector<locus> sixteen;
    for (int k = 1; k <= 16; ++k) sixteen.push_back({"A", "G", "NAT2_long_site_name_" + std::to_string(k)});
    write("sixteen.txt", data_file(sixteen));
    const auto window = open_window();
    const form_controls c(*window);
    const auto* used = named<QLabel>(*window, "genotypeUsed");
    QVERIFY(used->text().isEmpty());

    c.textBox(1)->setText("2");
    c.listBox(2)->setCurrentRow(3);
    c.button2->click();
    QVERIFY2(desktop_.messages.empty(), desktop_.messages.empty() ? "" : qPrintable(desktop_.messages[0].text));
    const QString line = "rs1041983 T/T  rs1801280 不明  rs1208 A/A";
    QCOMPARE(used->text(), "使用した遺伝子型：" + line);
    QVERIFY(used->geometry().bottom() < c.textBoxAA->geometry().top());
    QVERIFY(used->geometry().top() > c.textBox(11)->geometry().bottom());

    const QStringList report = printed_report(c);
    QCOMPARE(report[3], QString("遺伝子型： 2 3:不明 0:A/A"));
    QCOMPARE(report[4], QString());
    auto notes = desktop_.report_notes();
    QCOMPARE(notes.size(), std::size_t{1});
    QCOMPARE(notes[0].text, line);
    QCOMPARE(notes[0].y, 110 + 15 * 4);  // the blank line under the genotype line
    QVERIFY(notes[0].points <= 9 && notes[0].points >= 6);

    // Sixteen long names: on two half lines of the blank line under the continuation line, every
    // locus named once; a cleared report prints no note.
    c.comboBox1->setCurrentIndex(1);
    calculate(c);
    QVERIFY(used->toolTip().endsWith("NAT2_long_site_name_16 A/A"));
    const QStringList both_blocks = printed_report(c);
    notes = desktop_.report_notes();
    QCOMPARE(notes.size(), std::size_t{3});
    const auto continuation = both_blocks.indexOf(QRegularExpression("　{5} 0:A/A.*"));
    QVERIFY(continuation > 0);
    QCOMPARE(both_blocks[continuation + 1], QString());
    QCOMPARE(notes[1].y, 110 + 15 * static_cast<int>(continuation + 1));
    QCOMPARE(notes[2].y, notes[1].y + 7);
    const QString both = notes[1].text + "  " + notes[2].text;
    for (int k = 1; k <= 16; ++k)
      QVERIFY2(both.count(QString("NAT2_long_site_name_%1 A/A").arg(k)) == 1, qPrintable(both));
    QVERIFY(notes[1].points <= 5);
    c.textBox_n->setText("OTHER");
    desktop_.answers = {message_answer::yes};
    calculate(c);
    printed_report(c);
    QCOMPARE(desktop_.report_notes().size(), std::size_t{2});
  }

  void startUpFillsThePhenotypeBoxAndSelectsTheFirstEntry() {
    write_control(folder_->path(), {{"NAT2副作用", "nat2.txt", "nat2_out.txt"},
                                    {"MTHFR有効性", "mthfr.txt", "mthfr_out.txt"},
                                    {"SAA（アミロイドーシス発症リスク）", "saa.txt", "saa_out.txt"}});
    write("nat2.txt", data_file(3));
    const auto window = open_window();
    const form_controls c(*window);

    QCOMPARE(c.comboBox1->count(), 3);
    QCOMPARE(c.comboBox1->itemText(0), QString("NAT2副作用"));
    QCOMPARE(c.comboBox1->itemText(2), QString("SAA（アミロイドーシス発症リスク）"));
    QCOMPARE(c.comboBox1->currentText(), QString("NAT2副作用"));
    QCOMPARE(c.comboBox1->currentIndex(), 0);
    QVERIFY(desktop_.messages.empty());

    QCOMPARE(c.linkLabel1->text(), QString("nat2.txt"));
    QCOMPARE(c.linkLabel2->text(), QString("nat2_out.txt"));
    QCOMPARE(shown_loci(c), loci_up_to(3));
    QCOMPARE(items_of(c.listBox(1)), two_allele_choices);
    QVERIFY(c.textBox(1)->text().isEmpty());

    // The choice reader's trace lies in the working directory with CR LF line ends.
    const std::string trace = read_bytes(path("ck_read_dat.txt"));
    QVERIFY(trace.rfind("file=nat2.txt\r\n", 0) == 0);
    QVERIFY(trace.find("nzai=3,ndat=20\r\n") != std::string::npos);
  }

  void withoutAControlTableTheWindowKeepsWorking() {
    const auto window = open_window();
    const form_controls c(*window);
    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    QVERIFY(desktop_.messages[0].text.contains("control.txt"));
    QCOMPARE(desktop_.messages[0].caption, jp_text(jp::caption_error));
    QCOMPARE(c.comboBox1->count(), 0);
    QVERIFY(shown_loci(c).isEmpty());
    QVERIFY(c.linkLabel1->text().isEmpty());

    c.button2->click();
    QCOMPARE(desktop_.messages.back().text, jp_text(jp::msg_select_first));
    QCOMPARE(desktop_.messages.back().caption, jp_text(jp::caption_error));
    QCOMPARE(printed_report(c).size(), 2);
  }

  void aControlTableWithoutEntriesIsReported() {
    write("control.txt", "heading only\nname\tfile\n");
    const auto window = open_window();
    const form_controls c(*window);
    QCOMPARE(c.comboBox1->count(), 0);
    QCOMPARE(c.comboBox1->currentText(), QString());
    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    QVERIFY(desktop_.messages[0].text.contains("control.txt"));
  }

  void selectingEachEntry() {
    std::vector<entry> entries{
        {"三座位", "three.txt", "three_out.txt"},
        {"十六座位", "sixteen.txt", "sixteen_out.txt"},
        {"一アレル", "one_allele.txt", "one_allele_out.txt"},
        {"欠落", "missing.txt", "missing_out.txt"},
        {"座位数0", "zero.txt", "zero_out.txt"},
        {"十七座位", "seventeen.txt", "seventeen_out.txt"},
        {"一座位", "one.txt", "one_out.txt"},
    };
    write("three.txt", data_file(3));
    write("sixteen.txt", data_file(16));
    write("one_allele.txt", data_file({{"A", "G"}, {"C", ""}, {"T", "A"}, {"ABC", ""}}));
    write("zero.txt", head_only_file(0));
    write("seventeen.txt", head_only_file(17));
    write("one.txt", head_only_file(1));
    write_control(folder_->path(), entries);
    const auto window = open_window();
    const form_controls c(*window);
    QCOMPARE(shown_loci(c), loci_up_to(3));

    struct expected {
      int index;
      QList<int> shown;  // after the selection
      QString message;   // empty: none
      bool loaded;       // false: the risk action asks for a phenotype first
    };
    const QString missing = jp_text(jp::msg_no_loci_data);
    const std::vector<expected> steps{
        {1, loci_up_to(16), {}, true},
        {2, loci_up_to(4), {}, true},
        {3, loci_up_to(4), missing, false},  // the controls keep what they showed
        {0, loci_up_to(3), {}, true},
        {4, loci_up_to(3), missing, false},
        {5, loci_up_to(3), "十七", false},
        {6, loci_up_to(3), "1", false},
    };
    for (const auto& step : steps) {
      desktop_.messages.clear();
      c.comboBox1->setCurrentIndex(step.index);
      const QByteArray where = QByteArray("entry ") + QByteArray::number(step.index);
      QVERIFY2(c.linkLabel1->text() == QString::fromLatin1(entries[step.index].data_file), where);
      QVERIFY2(c.linkLabel2->text() == QString::fromLatin1(entries[step.index].output_file), where);
      QVERIFY2(shown_loci(c) == step.shown, where);
      if (step.message.isEmpty()) {
        QVERIFY2(desktop_.messages.empty(), where);
      } else {
        QVERIFY2(desktop_.messages.size() == 1, where);
        if (step.message == missing) {
          QVERIFY2(desktop_.messages[0].text == missing && desktop_.messages[0].caption.isEmpty(), where);
        } else {
          // Refused loci counts get a message of their own, naming the file and the count.
          QVERIFY2(desktop_.messages[0].text != missing, where);
          QVERIFY2(desktop_.messages[0].text.contains(QString::fromLatin1(entries[step.index].data_file)), where);
          QVERIFY2(desktop_.messages[0].text.contains(step.index == 5 ? "17" : "1"), where);
        }
      }
      if (!step.loaded) {
        c.button2->click();
        QVERIFY2(desktop_.messages.back().text == jp_text(jp::msg_select_first), where);
      }
    }
  }

  // Every shown locus carries its own name and alleles as a tool tip on its list box, text box
  // and name label; a 9-character rs ID is written whole above its list box, a longer name keeps
  // its two ends. Each selection replaces them all, and hidden loci keep none.
  void eachLocusShowsItsName() {
    const auto named_loci = [](int count, const std::string& prefix) {
      std::vector<locus> loci;
      for (int k = 1; k <= count; ++k)
        loci.push_back({"A", "G", prefix + std::to_string(1000000 + 1000 * count + k)});
      return loci;
    };
    write("two.txt", data_file(named_loci(2, "rs")));
    write("ten.txt", data_file(named_loci(10, "rs")));
    write("eleven.txt", data_file(named_loci(11, "rs")));
    write("sixteen.txt", data_file(named_loci(16, "rs")));
    write("sixteen_long.txt", data_file(named_loci(16, "CYP2C19_rs")));
    write_control(folder_->path(), {{"二座位", "two.txt", "o2.txt"},
                                    {"十座位", "ten.txt", "o10.txt"},
                                    {"十一座位", "eleven.txt", "o11.txt"},
                                    {"十六座位", "sixteen.txt", "o16.txt"},
                                    {"長い座位名", "sixteen_long.txt", "o16l.txt"}});
    const auto window = open_window();
    const form_controls c(*window);

    for (const int index : {1, 2, 3, 4, 0, 3}) {
      c.comboBox1->setCurrentIndex(index);
      const std::vector<std::string> names = read_locus_names(c.linkLabel1->text().toStdString());
      const bool long_names = index == 4;
      QCOMPARE(shown_loci(c), loci_up_to(static_cast<int>(names.size())));
      for (int k = 1; k <= locus_controls; ++k) {
        const QByteArray where = "entry " + QByteArray::number(index) + ", locus " + QByteArray::number(k);
        const QLabel* label = c.locusName(k);
        if (k > static_cast<int>(names.size())) {
          QVERIFY2(label->isHidden(), where);
          QVERIFY2(c.listBox(k)->toolTip().isEmpty(), where);
          continue;
        }
        const QString name = QString::fromStdString(names[static_cast<std::size_t>(k) - 1]);
        const QString tip = name + "（アレル A/G）";
        QVERIFY2(c.listBox(k)->toolTip() == tip, where);
        QVERIFY2(c.textBox(k)->toolTip() == tip, where);
        QVERIFY2(label->toolTip() == tip && !label->isHidden(), where);
        if (long_names) {
          QVERIFY2(label->text().contains(QChar(0x2026)), qPrintable(label->text()));
          QVERIFY2(label->text().startsWith("CYP") && label->text().endsWith(name.right(2)),
                   qPrintable(label->text()));
        } else {
          QVERIFY2(name.size() == 9 && label->text() == name, qPrintable(label->text()));
        }
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), where);
      }
    }
    // The labels sit in the gap above their list boxes, clear of every control of the design.
    for (int k = 1; k <= locus_controls; ++k) {
      const QRect label = c.locusName(k)->geometry();
      QCOMPARE(label.bottom() + 1, c.listBox(k)->geometry().top());
      for (QWidget* other : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!other->objectName().startsWith("locusName"))
          QVERIFY2(!label.intersects(other->geometry()), qPrintable(other->objectName()));
    }
  }

  // Long names alike at both ends would elide to the same label: each label then shows its locus
  // number and the part where the names differ.
  void longNamesAlikeAtBothEndsStayApart() {
    std::vector<locus> loci;
    for (int k = 1; k <= 16; ++k)
      loci.push_back({"A", "G", "chr8_NAT2_site_" + std::to_string(100 + k) + "_imputed_GRCh38"});
    write("alike.txt", data_file(loci));
    write_control(folder_->path(), {{"似た名前", "alike.txt", "out.txt"}});
    const auto window = open_window();
    const form_controls c(*window);
    QSet<QString> labels;
    for (int k = 1; k <= 16; ++k) {
      const QLabel* label = c.locusName(k);
      QVERIFY2(label->text().startsWith(QString("%1:").arg(k)), qPrintable(label->text()));
      QVERIFY2(label->text().contains(QString::number(100 + k).right(2)), qPrintable(label->text()));
      QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
      labels.insert(label->text());
    }
    QCOMPARE(labels.size(), 16);
  }

  void oneAlleleLociArePrefilledAndChoicesCopied() {
    write_control(folder_->path(), {{"一アレル", "one_allele.txt", "out.txt"}, {"五座位", "five.txt", "five_out.txt"}});
    write("one_allele.txt", data_file({{"A", "G"}, {"C", ""}, {"T", "A"}, {"ABC", ""}}));
    write("five.txt", data_file(5));
    const auto window = open_window();
    const form_controls c(*window);

    QCOMPARE(c.textBox(2)->text(), QString("0:C/C"));
    QCOMPARE(items_of(c.listBox(2)), QStringList{"0:C/C"});
    QVERIFY(c.textBox(1)->text().isEmpty());
    QVERIFY(c.textBox(3)->text().isEmpty());
    // A one-allele string of 8 bytes or more is not pre-filled.
    QCOMPARE(items_of(c.listBox(4)), QStringList{"0:ABC/ABC"});
    QVERIFY(c.textBox(4)->text().isEmpty());

    c.comboBox1->setCurrentIndex(1);
    c.textBox(1)->setText("typed");
    c.listBox(5)->setCurrentRow(2);
    QCOMPARE(c.textBox(5)->text(), QString("2:G/G"));
    QCOMPARE(c.textBox(1)->text(), QString("typed"));
    QVERIFY(c.textBox(4)->text().isEmpty());

    // A new selection empties the text boxes of its loci, also those in the same place.
    c.comboBox1->setCurrentIndex(0);
    QVERIFY(c.textBox(1)->text().isEmpty());
    QCOMPARE(c.textBox(2)->text(), QString("0:C/C"));
    QCOMPARE(shown_loci(c), loci_up_to(4));
  }

  void linksOpenTheirFiles() {
    write_control(folder_->path(), {{"三座位", "three.txt", "absent_out.txt"}});
    write("three.txt", data_file(3));
    const auto window = open_window();
    const form_controls c(*window);

    QTest::mouseClick(c.linkLabel1, Qt::LeftButton);
    QCOMPARE(desktop_.opened, std::vector<QString>{"three.txt"});
    QVERIFY(desktop_.messages.empty());
    QVERIFY(c.linkLabel1->linkVisited());

    QTest::mouseClick(c.linkLabel2, Qt::LeftButton);
    QCOMPARE(desktop_.opened.back(), QString("absent_out.txt"));
    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    QCOMPARE(desktop_.messages[0].text, QString("Unable to open link that was clicked."));
    QVERIFY(desktop_.messages[0].caption.isEmpty());
    QCOMPARE(desktop_.messages[0].buttons, message_buttons::ok);
    QVERIFY(c.linkLabel2->linkVisited());
  }

  void anEmptyLocusStopsTheCalculation() {
    write_control(folder_->path(), {{"四座位", "four.txt", "four_out.txt"}});
    write("four.txt", data_file(4));
    const auto window = open_window();
    const form_controls c(*window);
    c.listBox(1)->setCurrentRow(0);
    c.listBox(2)->setCurrentRow(1);
    c.listBox(4)->setCurrentRow(0);
    c.button2->click();

    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    QCOMPARE(desktop_.messages[0].text, jp_text(jp::msg_genotype_missing));
    QCOMPARE(desktop_.messages[0].caption, jp_text(jp::caption_error));
    QVERIFY(!QFileInfo::exists(path("four_out.txt")));
    QVERIFY(!QFileInfo::exists(path("ck_set_dat.txt")));
    QCOMPARE(printed_report(c).size(), 2);
    QCOMPARE(c.label_case->text(), QString("0"));
    QVERIFY(c.textBoxAA->toPlainText().isEmpty());
  }

  void aGenotypeCodeAboveThreeIsRefused() {
    write_control(folder_->path(), {{"二座位", "two.txt", "two_out.txt"}});
    write("two.txt", data_file(2));
    const auto window = open_window();
    const form_controls c(*window);
    c.textBox(1)->setText("0:A/A");
    c.textBox(2)->setText("7");
    c.button2->click();
    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    QVERIFY(desktop_.messages[0].text.contains("7"));
    QCOMPARE(printed_report(c).size(), 2);
    QVERIFY(!QFileInfo::exists(path("two_out.txt")));
  }

  void aCalculationShowsTextsAndAddsOneBlock() {
    write_control(folder_->path(), {{"四座位", "four.txt", "four_out.txt"}});
    write("four.txt", data_file(4));
    const auto window = open_window();
    const form_controls c(*window);
    c.textBox_n->setText("ID-1");
    c.listBox(1)->setCurrentRow(1);  // 1:A/G
    c.listBox(2)->setCurrentRow(0);
    c.listBox(3)->setCurrentRow(3);  // 3:不明
    c.textBox(4)->setText("x");      // a letter reads as code 0 (marked, and named as used)
    c.button2->click();

    QVERIFY2(desktop_.messages.empty(),
             desktop_.messages.empty() ? "" : qPrintable(desktop_.messages[0].text));
    QVERIFY(QFileInfo::exists(path("four_out.txt")));
    QVERIFY(QFileInfo::exists(path("ck_set_dat.txt")));
    // The subject count includes the entered genotype.
    QVERIFY(c.textBoxA->toPlainText().contains("座位数　　　　　　 = 4"));
    QVERIFY(c.textBoxA->toPlainText().contains("個体数　　　　　　 = 21"));
    QVERIFY(c.textBoxAA->toPlainText().contains("遺伝子型が指定された検体の発症確率"));
    QCOMPARE(c.label_case->text(), QString("1"));

    // The block: phenotype, genotypes, blank, every risk text line, blank, rule, blank.
    const std::string risk = utf8_to_cp932(c.textBoxAA->toPlainText().toStdString());
    const auto risk_lines = splitm(risk);
    const QStringList report = printed_report(c);
    QCOMPARE(report.size(), static_cast<int>(2 + 3 + risk_lines.size() + 3));
    QCOMPARE(report[0], QString("検体ID  ：ID-1"));
    QCOMPARE(report[2], QString("表現型  ： 四座位"));
    QCOMPARE(report[3], QString("遺伝子型： 1:A/G 0:A/A 3:不明 x"));
    QCOMPARE(report[4], QString());
    QVERIFY(report[5].startsWith("遺伝子型が指定された検体の発症確率"));
    QCOMPARE(report[report.size() - 2], QString(50, '-'));

    // Same genotype again: counted again.
    c.button2->click();
    QCOMPARE(c.label_case->text(), QString("2"));
    QVERIFY(desktop_.messages.empty());
  }

  // A quick calculation shows no progress dialog; a long one does, while the window's thread
  // stays free (a timer of the test keeps firing), holds back a second press of "リスク算出",
  // and Cancel leaves texts, report, case count, charts and the estimates file as they were; the
  // dialog says 取り消し中 until the calculation's thread has ended.
  void cancellingALongCalculationChangesNothing() {
    write_control(folder_->path(), {{"二座位", "two.txt", "two_out.txt"}, {"長い計算", "long.txt", "long_out.txt"}});
    write("two.txt", data_file(2));
    write("long.txt", long_run_file());
    write("long_out.txt", "previous run\r\n");
    const auto window = open_window();
    const form_controls c(*window);

    bool dialog_seen = false, pressed_again = false, cancelled = false;
    QString said;
    QTimer watch;
    // The first tick of the long calculation presses again, whether or not its progress dialog
    // shows yet (on a busy machine it may show before any tick); the next ticks cancel.
    connect(&watch, &QTimer::timeout, [&] {
      if (c.comboBox1->currentIndex() == 1 && !pressed_again) {
        QTest::mouseClick(c.button2, Qt::LeftButton);
        pressed_again = true;
        return;
      }
      auto* dialog = window->findChild<QProgressDialog*>();
      if (dialog == nullptr || !dialog->isVisible() || cancelled) return;
      dialog_seen = true;
      auto* cancel = dialog->findChild<QPushButton*>();
      QVERIFY(cancel != nullptr);
      QCOMPARE(cancel->text(), QString("キャンセル"));
      QTest::mouseClick(cancel, Qt::LeftButton);
      cancelled = true;
      said = dialog->isVisible() ? dialog->labelText() : QString();
    });
    watch.start(5);

    calculate(c);
    QVERIFY(desktop_.messages.empty());
    QVERIFY(!dialog_seen);
    const QString population = c.textBoxA->toPlainText();
    const QString risk = c.textBoxAA->toPlainText();
    const QStringList report = printed_report(c);

    c.comboBox1->setCurrentIndex(1);
    window->set_progress_delay(0);
    const qsizetype threads_before = QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    calculate(c);
    watch.stop();
    QVERIFY(pressed_again);
    QVERIFY(dialog_seen && cancelled);
    QVERIFY2(said.startsWith("取り消し中"), qPrintable(said));
    QCOMPARE(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), threads_before);
    QVERIFY2(desktop_.messages.empty(), desktop_.messages.empty() ? "" : qPrintable(desktop_.messages[0].text));
    QCOMPARE(c.textBoxA->toPlainText(), population);
    QCOMPARE(c.textBoxAA->toPlainText(), risk);
    QCOMPARE(printed_report(c), report);
    QCOMPARE(c.label_case->text(), QString("1"));
    c.button5->click();  // the charts of the first calculation still
    QCOMPARE(window->findChild<ChartWindow*>()->windowTitle(), QString("グラフ - 二座位"));
    QCOMPARE(read_bytes(path("long_out.txt")), std::string("previous run\r\n"));
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(window->findChild<QProgressDialog*>() == nullptr);
  }

  void twelveLociContinueOnASecondGenotypeLine() {
    write_control(folder_->path(), {{"十二座位", "twelve.txt", "twelve_out.txt"}});
    write("twelve.txt", data_file(12));
    const auto window = open_window();
    const form_controls c(*window);
    QCOMPARE(shown_loci(c), loci_up_to(12));
    calculate(c);
    QVERIFY2(desktop_.messages.empty(),
             desktop_.messages.empty() ? "" : qPrintable(desktop_.messages[0].text));
    QString first = "遺伝子型：";
    for (int k = 0; k < 10; ++k) first += " 0:A/A";
    const QStringList report = printed_report(c);
    QCOMPARE(report[3], first);
    QCOMPARE(report[4], QString("　　　　　 0:A/A 0:A/A"));
    QCOMPARE(report[5], QString());
  }

  void aChangedSampleIdOffersToClear() {
    write_control(folder_->path(), {{"二座位", "two.txt", "two_out.txt"}});
    write("two.txt", data_file(2));
    const auto window = open_window();
    const form_controls c(*window);

    // First press with an ID: no question, the ID is remembered.
    c.textBox_n->setText("A-1");
    calculate(c);
    calculate(c);
    QVERIFY(desktop_.messages.empty());
    const int block = (printed_report(c).size() - 2) / 2;
    QCOMPARE(c.label_case->text(), QString("2"));

    // No: the blocks stay and the counter counts on.
    c.textBox_n->setText("B-2");
    desktop_.answers = {message_answer::no};
    calculate(c);
    QCOMPARE(desktop_.messages.size(), std::size_t{2});
    QCOMPARE(desktop_.messages[0].text, jp_text(jp::msg_sample_changed));
    QCOMPARE(desktop_.messages[0].caption, jp_text(jp::caption_choice));
    QCOMPARE(desktop_.messages[0].buttons, message_buttons::yes_no);
    QCOMPARE(desktop_.messages[1].text, jp_text(jp::msg_id_changed));
    QCOMPARE(desktop_.messages[1].caption, jp_text(jp::caption_result));
    QCOMPARE(printed_report(c).size(), 2 + 3 * block);
    QCOMPARE(c.label_case->text(), QString("3"));

    // Yes: cleared; the counter keeps its number until the next completed calculation shows 1.
    desktop_.messages.clear();
    c.textBox_n->setText("C-3");
    desktop_.answers = {message_answer::yes};
    c.textBox(1)->clear();
    c.button2->click();  // stops at the empty locus after the clearing
    QCOMPARE(desktop_.messages.size(), std::size_t{3});
    QCOMPARE(desktop_.messages[1].text, jp_text(jp::msg_cleared));
    QCOMPARE(desktop_.messages[1].caption, jp_text(jp::caption_result));
    QCOMPARE(desktop_.messages[2].text, jp_text(jp::msg_genotype_missing));
    QCOMPARE(printed_report(c).size(), 2);
    QCOMPARE(c.label_case->text(), QString("3"));
    desktop_.messages.clear();
    calculate(c);
    QVERIFY(desktop_.messages.empty());  // same ID as at the last press
    QCOMPARE(printed_report(c).size(), 2 + block);
    QCOMPARE(c.label_case->text(), QString("1"));
  }

  void failedRunsLeaveTheReportAlone() {
    write_control(folder_->path(), {{"二座位", "two.txt", "two_out.txt"}});
    write("two.txt", data_file(2));
    const auto window = open_window();
    const form_controls c(*window);
    calculate(c);
    QVERIFY(desktop_.messages.empty());
    const QStringList held = printed_report(c);
    const std::string estimates = read_bytes(path("two_out.txt"));

    struct failure {
      const char* what;
      std::string data;  // empty: the file is removed
      const char* in_message;
    };
    const std::vector<failure> failures{
        {"file changed since selection", data_file(3), "two.txt"},
        {"no known inheritance model", data_file({{"A", "G"}, {"A", "G"}}, "dominant"), "遺伝形式"},
        {"file removed since selection", {}, "two.txt"},
    };
    for (const auto& f : failures) {
      if (f.data.empty())
        QVERIFY(QFile::remove(path("two.txt")));
      else
        write("two.txt", f.data);
      desktop_.messages.clear();
      calculate(c);
      QVERIFY2(desktop_.messages.size() == 1, f.what);
      QVERIFY2(desktop_.messages[0].text.contains(QString::fromUtf8(f.in_message)),
               qPrintable(desktop_.messages[0].text));
      QVERIFY2(desktop_.messages[0].caption == jp_text(jp::caption_error), f.what);
      QVERIFY2(printed_report(c) == held, f.what);
      QVERIFY2(c.label_case->text() == "1", f.what);
      QVERIFY2(read_bytes(path("two_out.txt")) == estimates, f.what);
      QVERIFY2(QApplication::overrideCursor() == nullptr, f.what);
    }

    // The window keeps working once the file is sound again.
    write("two.txt", data_file(2));
    desktop_.messages.clear();
    calculate(c);
    QVERIFY(desktop_.messages.empty());
    QCOMPARE(c.label_case->text(), QString("2"));
  }

  void anUnwritableEstimatesFileStillGivesResults() {
    write_control(folder_->path(), {{"二座位", "two.txt", "no_such_folder/two_out.txt"}});
    write("two.txt", data_file(2));
    const auto window = open_window();
    const form_controls c(*window);
    calculate(c);
    QCOMPARE(desktop_.messages.size(), std::size_t{1});
    QVERIFY(desktop_.messages[0].text.contains("no_such_folder/two_out.txt"));
    QVERIFY(!c.textBoxAA->toPlainText().isEmpty());
    QVERIFY(printed_report(c).size() > 2);
    QCOMPARE(c.label_case->text(), QString("1"));
  }
};

QTEST_MAIN(Form1Test)
#include "form1_test.moc"
