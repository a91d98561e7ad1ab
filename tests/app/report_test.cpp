// The printed report: the block of one calculation, wrapping of long print lines, pages with their
// date stamp and numbers, and the same paint routine rendered into a PDF file.
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "base/c_format.h"
#include "text/cp932.h"
#include "fake_desktop.h"
#include "form1.h"
#include "print_lines.h"
#include "report_painter.h"
#include "window_fixture.h"

using namespace velmora;

using namespace WFA;
using WFA::fixture::cp932;

namespace {

// A risk text of four head lines and `rows` breakdown rows, with CR LF line ends.
std::string risk_text(int rows) {
  // The four head lines are converted to CP932, so the report code counts the same bytes it would
  // see in a real risk text.
  std::string text = cp932("遺伝子型が指定された検体の発症確率 = 0.1000\r\n\r\n発症確率内訳\r\n  発症確率\r\n");
  // Row r reads "  0.%04d  row r". Row 5, for example, gives "  0.0005  row 5\r\n", which is what
  // blockOfFourLoci expects at block[12].
  for (int r = 0; r < rows; ++r) text += c_format("  0.%04d  row %d\r\n", r, r);
  return text;
}

std::vector<std::string> genotypes(int loci) {
  std::vector<std::string> out;
  // k % 4 labels the loci 1, 2, 3, 0, 1, … so the fourth genotype is "0:A/G". Each genotype takes
  // five bytes.
  for (int k = 1; k <= loci; ++k) out.push_back(c_format("%d:A/G", k % 4));
  return out;
}

}  // namespace

// init() swaps in a new FakeDesktop before each slot, so every test reads only the print jobs and
// rules it made itself.
class ReportTest : public QObject {
  Q_OBJECT

 private:
  FakeDesktop desktop_;

  // The window's report routine over a print buffer of `count` lines: the two header lines with
  // `sample_id`, then "line 2", "line 3", ...
  static print_job report_job(int count, const std::string& sample_id, const std::string& line_2 = "line 2") {
    // The two header lines come first, so buffer index 0 is the sample ID line and index 1 is the
    // 70-dash rule. pagesAndTheirNumbers builds its expected text from these indices.
    std::vector<std::string> buffer{sample_id_line(sample_id), header_rule_line()};
    for (int n = 2; n < count; ++n) buffer.push_back(n == 2 ? line_2 + "\n" : c_format("line %d\n", n));
    // The wrapped lines and the page counter are shared by both closures and by every copy of the
    // job. The first closure resets the counter to 0, so the same job can be rendered again from
    // page 1.
    const auto lines = std::make_shared<const std::vector<std::string>>(print_job_lines(buffer));
    const auto page = std::make_shared<int>(0);
    return {[page] { *page = 0; },
            [lines, page](page_surface& surface) {
              // The page number is incremented before drawing, so pages count from 1. The stamp is
              // fixed, and the total comes from the wrapped line count rather than the buffer
              // size.
              return draw_report_page(surface, QFont(QStringLiteral("IPAGothic"), 10), "2024/03/05 09:07",
                                      *lines, ++*page, page_total(lines->size()));
            }};
  }

 private slots:
  // A new FakeDesktop's clock reads 2024/03/05 09:07, as the first press in
  // eachJobHasItsOwnStampAndSampleId shows.
  void init() { desktop_ = FakeDesktop{}; }

  void blockOfFourLoci() {
    const auto block = calculation_block(cp932("表現型A"), genotypes(4), risk_text(6));
    // The block is phenotype and genotype lines (2), a blank (1), four head lines plus six rows
    // (10), then blank, rule and blank (3).
    QCOMPARE(block.size(), std::size_t{2 + 1 + 10 + 3});
    QCOMPARE(block[0], cp932("表現型  ： 表現型A\n"));
    // All four genotypes fit on one line, which has no line end; the blank follows as block[2].
    QCOMPARE(block[1], cp932("遺伝子型： 1:A/G 2:A/G 3:A/G 0:A/G"));
    QCOMPARE(block[2], std::string("\n"));
    QCOMPARE(block[3], cp932("遺伝子型が指定された検体の発症確率 = 0.1000\r\n"));
    QCOMPARE(block[4], std::string("\r\n"));
    QCOMPARE(block[12], std::string("  0.0005  row 5\r\n"));
    QCOMPARE(block[13], std::string("\n"));
    QCOMPARE(block[14], std::string(50, '-') + "\n");
    QCOMPARE(block[15], std::string("\n"));
  }

  void blockOfTwelveLociAndALongRiskText() {
    const auto block = calculation_block(cp932("表現型B"), genotypes(12), risk_text(9));
    // A genotype line holds ten genotypes. The rest continue on a line indented by five full-width
    // spaces, matching the width of "遺伝子型：".
    QCOMPARE(block[1], cp932("遺伝子型： 1:A/G 2:A/G 3:A/G 0:A/G 1:A/G 2:A/G 3:A/G 0:A/G 1:A/G 2:A/G"));
    QCOMPARE(block[2], cp932("　　　　　 3:A/G 0:A/G"));
    QCOMPARE(block[3], std::string("\n"));
    // Every risk text line is kept, also beyond the four head lines and six rows.
    QCOMPARE(block.size(), std::size_t{3 + 1 + 13 + 3});
    QCOMPARE(block[16], std::string("  0.0008  row 8\r\n"));
    // Ten loci: no continuation line.
    QCOMPARE(calculation_block("P", genotypes(10), risk_text(1))[2], std::string("\n"));
  }

  void longLinesWrapBetweenCharacters() {
    struct row {
      const char* what;
      std::string line;
      std::vector<std::string> pieces;
    };
    // Print lines hold at most 79 bytes, so a78 and a79 sit just under and at that limit.
    const std::string a78(78, 'a'), a79(79, 'a'), ka = cp932("あ");
    // A double-byte character that would straddle byte 79 moves whole to the next piece.
    // Seventy-seven 'a' plus one two-byte character makes exactly 79 bytes and stays. 200 bytes
    // split as 79 + 79 + 42.
    const std::vector<row> rows{
        {"empty line", "\n", {""}},
        {"line end dropped", "abc\r\n", {"abc"}},
        {"79 bytes fit", a79 + "\n", {a79}},
        {"80 bytes", a79 + "b", {a79, "b"}},
        {"double-byte at the cut", a78 + ka + "c", {a78, ka + "c"}},
        {"double-byte before the cut", std::string(77, 'a') + ka + "cd", {std::string(77, 'a') + ka, "cd"}},
        {"200 bytes", std::string(200, 'x'), {std::string(79, 'x'), std::string(79, 'x'), std::string(42, 'x')}},
    };
    // Line ends are dropped, and an empty line still yields one empty piece rather than none.
    for (const auto& r : rows) QVERIFY2(wrap_print_line(r.line) == r.pieces, r.what);
    // Forty double-byte characters: 39 on the first line (78 bytes), one on the second.
    std::string kana;
    // Forty two-byte characters make 80 bytes. A fortieth on the first line would reach byte 80,
    // so it moves down.
    for (int i = 0; i < 40; ++i) kana += ka;
    const auto pieces = wrap_print_line(kana);
    QCOMPARE(pieces.size(), std::size_t{2});
    QCOMPARE(pieces[0].size(), std::size_t{78});
    QCOMPARE(pieces[1], ka);
  }

  // A page holds 65 lines. For example, 102401 = 1575 × 65 + 26, giving 1576 pages with 26 lines
  // on the last.
  void pagesAndTheirNumbers_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("last_page_lines");
    QTest::newRow("header only") << 2 << 1 << 2;
    QTest::newRow("65") << 65 << 1 << 65;
    QTest::newRow("66") << 66 << 2 << 1;
    QTest::newRow("130") << 130 << 2 << 65;
    QTest::newRow("past 102,400 lines") << 102401 << 1576 << 26;
  }
  void pagesAndTheirNumbers() {
    QFETCH(int, lines);
    QFETCH(int, pages);
    QFETCH(int, last_page_lines);
    desktop_.print(report_job(lines, "S-01"));

    QCOMPARE(desktop_.print_jobs.size(), std::size_t{1});
    const auto& job = desktop_.print_jobs[0];
    QCOMPARE(static_cast<int>(job.size()), pages);
    for (int p = 0; p < pages; ++p) {
      const auto& drawn = job[static_cast<std::size_t>(p)];
      const int line_count = p + 1 < pages ? 65 : last_page_lines;
      // Each page draws the date stamp first, its lines, and the page number last, hence two extra
      // texts.
      QCOMPARE(static_cast<int>(drawn.size()), line_count + 2);
      QCOMPARE(drawn.front().text, QString("2024/03/05 09:07"));
      QCOMPARE(QPoint(drawn.front().x, drawn.front().y), QPoint(600, 80));
      QCOMPARE(drawn.back().text, QString("(ページ %1/%2)").arg(p + 1).arg(pages));
      QCOMPARE(QPoint(drawn.back().x, drawn.back().y), QPoint(645, 1100));
      for (int i = 0; i < line_count; ++i) {
        const auto& line = drawn[static_cast<std::size_t>(i) + 1];
        QCOMPARE(QPoint(line.x, line.y), QPoint(70, 110 + 15 * i));
        const int n = p * 65 + i;
        const QString expected = n == 0   ? QString("検体ID  ：S-01")
                                 : n == 1 ? QString(70, '-')
                                          : QString("line %1").arg(n);
        QCOMPARE(line.text, expected);
      }
    }
  }

  // The window's "印刷": the clock and the sample ID of each press, in the report's font.
  void eachJobHasItsOwnStampAndSampleId() {
    // Each press of button4 prints one job with the clock and textBox_n as they are at that press.
    // The first job therefore keeps "OLD" and the default stamp.
    const auto window = std::make_unique<Form1>(desktop_);
    const WFA::fixture::form_controls c(*window);
    c.textBox_n->setText("OLD");
    c.button4->click();
    desktop_.clock = {2025, 12, 31, 23, 59};
    c.textBox_n->setText("NEW");
    c.button4->click();
    QCOMPARE(desktop_.print_jobs.size(), std::size_t{2});
    const std::vector<FakeDesktop::page> old_job = desktop_.print_jobs[0], new_job = desktop_.print_jobs[1];
    QCOMPARE(old_job.size(), std::size_t{1});
    QCOMPARE(FakeDesktop::texts(old_job[0]),
             (QStringList{"2024/03/05 09:07", "検体ID  ：OLD", QString(70, '-'), "(ページ 1/1)"}));
    QCOMPARE(new_job[0].front().text, QString("2025/12/31 23:59"));
    QCOMPARE(new_job[0][1].text, QString("検体ID  ：NEW"));
    // Every text of the job, stamp and page number included, is drawn in IPAGothic at 10 points.
    for (const auto& drawn : new_job[0]) {
      QCOMPARE(drawn.family, QString("IPAGothic"));
      QCOMPARE(drawn.points, 10.0);
    }
  }

  void aLongSampleIdContinuesOnTheNextLine() {
    desktop_.print(report_job(65, std::string(100, 'Z')));
    const auto& job = desktop_.print_jobs[0];
    QCOMPARE(job.size(), std::size_t{2});  // 66 print lines
    QCOMPARE(job[0][1].text, QString("検体ID  ：") + QString(69, 'Z'));
    QCOMPARE(job[0][2].text, QString(31, 'Z'));
    QCOMPARE(job[0][3].text, QString(70, '-'));
    QCOMPARE(job[1][1].text, QString("line 64"));
    QCOMPARE(job[1].back().text, QString("(ページ 2/2)"));
  }

  void theReportRendersToPdf() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const print_job job = report_job(66, "PDF-1", cp932("表現型  ： NAT2副作用"));
    const QString pdf = folder.filePath("report.pdf");
    QVERIFY(write_report_pdf(pdf, job));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
    // write_report_pdf reports false when the target folder does not exist.
    QVERIFY(!write_report_pdf(folder.filePath("no_such_folder/report.pdf"), job));

    const QString pdftotext = WFA::fixture::pdftotext_program();
    if (pdftotext.isEmpty()) QSKIP("pdftotext cannot run here (not installed, or a thread sanitizer build)");
    QProcess process;
    process.start(pdftotext, {"-enc", "UTF-8", "-layout", pdf, "-"});
    QVERIFY(process.waitForFinished(60000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(text.contains("検体ID"), qPrintable(text));
    QVERIFY(text.contains("PDF-1"));
    QVERIFY(text.contains("NAT2副作用"));
    QVERIFY(text.contains("2024/03/05 09:07"));
    QVERIFY(text.contains("(ページ 1/2)"));
    QVERIFY(text.contains("(ページ 2/2)"));
    // Sixty-six lines need two pages, and pdftotext ends each page with a form feed.
    QCOMPARE(text.count(QChar('\f')), 2);  // one form feed per page
  }

  // The print preview draws on a QPrinter, as printing does: the same pages as the PDF file.
  void thePreviewsPrinterGetsTheSamePages() {
    const QString pdftotext = WFA::fixture::pdftotext_program();
    if (pdftotext.isEmpty()) QSKIP("pdftotext cannot run here (not installed, or a thread sanitizer build)");
    QTemporaryDir folder;
    const print_job job = report_job(70, "PREVIEW-1");
    // The same job is rendered twice, first to a file and then through the printer; the shared
    // page counter is reset between runs.
    QVERIFY(write_report_pdf(folder.filePath("file.pdf"), job));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath("printer.pdf"));
    printer.setPageSize(QPageSize(QPageSize::A4));
    // An A4 full-page PDF printer stands where the preview's printer would be. Equal pdftotext
    // output shows render_report paints the same pages as write_report_pdf.
    printer.setFullPage(true);
    QVERIFY(render_report(printer, job));
    const auto text_of = [&](const QString& name) {
      QProcess process;
      process.start(pdftotext, {"-enc", "UTF-8", "-layout", folder.filePath(name), "-"});
      process.waitForFinished(60000);
      return QString::fromUtf8(process.readAllStandardOutput());
    };
    const QString text = text_of("file.pdf");
    QVERIFY2(text.contains("PREVIEW-1") && text.contains("(ページ 2/2)"), qPrintable(text));
    QCOMPARE(text_of("printer.pdf"), text);
  }
};

QTEST_MAIN(ReportTest)
#include "report_test.moc"
