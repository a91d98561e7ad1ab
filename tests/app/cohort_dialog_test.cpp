// The window's cohort import driven as a user would: from the examples' VCF and phenotype table to
// a selected phenotype, refusals that leave the folder as it was, the scan of the ticked loci, and
// Cancel while it reads or scans.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QRegularExpression>
#include <QAbstractItemView>
#include <QScrollArea>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "cohort_dialog.h"
#include "fake_desktop.h"
#include "form1.h"
#include "text/cp932.h"
#include "window_fixture.h"

using namespace velmora;
using namespace WFA;
using namespace WFA::fixture;

namespace {

const QString nat2_loci = QStringLiteral("rs1801279,rs1041983,rs1801280,rs1799929,rs1799930,rs1208,rs1799931");

// Every file of the folder with its bytes.
std::map<QString, std::string> folder_contents(const QString& folder) {
  std::map<QString, std::string> files;
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
    files[name] = read_bytes(QDir(folder).filePath(name));
  return files;
}

QStringList phenotypes_of(const Form1& window) {
  const QComboBox* box = form_controls(window).comboBox1;
  QStringList names;
  for (int i = 0; i < box->count(); ++i) names << box->itemText(i);
  return names;
}

// The cohort and phenotype table chosen through the file chooser, the loci by ID, then listed.
void list_sites(QWidget& dialog, FakeDesktop& desktop, const QString& cohort, const QString& table,
                const QString& loci) {
  desktop.open_paths = {cohort, table};
  named<QPushButton>(dialog, "cohortBrowse")->click();
  if (!table.isEmpty()) named<QPushButton>(dialog, "phenotypeBrowse")->click();
  named<QLineEdit>(dialog, "lociIds")->setText(loci);
  named<QPushButton>(dialog, "listSites")->click();
}

// The example's NAT2 data file as an import of its cohort writes it: without the comment lines,
// each locus line with the site's place.
std::string nat2_as_imported() {
  const char* places[] = {"8:18400191", "8:18400282", "8:18400341", "8:18400481",
                          "8:18400590", "8:18400803", "8:18400857"};
  std::string data;
  int line_number = 0;
  for (const auto& line : QByteArray::fromStdString(read_bytes(QString(VELMORA_EXAMPLES "/nat2_adr.txt"))).split('\n')) {
    if (line.isEmpty() || line.startsWith('#')) continue;
    ++line_number;
    data += line.toStdString();
    if (line_number >= 3 && line_number < 10) data += std::string("\t") + places[line_number - 3];
    data += "\n";
  }
  return data;
}

// The example's model, target, name and description, then "読込".
void import_nat2(QWidget& dialog, const QString& name) {
  named<QComboBox>(dialog, "model")->setCurrentText("RECESSIVE");
  const std::string pattern = "0100100";
  const auto* sites = named<QTableWidget>(dialog, "siteTable");
  for (int k = 0; k < sites->rowCount(); ++k)
    qobject_cast<QComboBox*>(sites->cellWidget(k, 5))->setCurrentIndex(pattern[k] - '0');
  named<QLineEdit>(dialog, "phenotypeName")->setText(name);
  named<QLineEdit>(dialog, "description")->setText("NAT2遺伝子型とイソニアジド副作用");
  named<QPushButton>(dialog, "importButton")->click();
}

QString error_of(const QWidget& dialog) {
  const QLabel* error = named<QLabel>(dialog, "errorText");
  return error->isHidden() ? QString() : error->text();
}

std::string vcf(const std::string& samples_header, const std::vector<std::string>& records) {
  std::string out = "##fileformat=VCFv4.2\n##contig=<ID=1>\n"
                    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
                    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\t" + samples_header + "\n";
  for (const auto& record : records) out += record + "\n";
  return out;
}

// Threads of this process.
qsizetype thread_count() { return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); }

// Writes a VCF of two samples into the pipe `path` record after record, until its reader closes it
// or `most` records are written; `written` counts them. Gives up if no reader comes.
void feed_pipe(const QByteArray& path, long most, std::atomic<long>& written) {
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 2000; ++tries) {  // ENXIO until the reader opens it
    fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (fd < 0) return;
  ::fcntl(fd, F_SETFL, 0);  // blocking from here: the reader sets the pace
  const auto put = [fd](const std::string& text) {
    return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  };
  const auto record = [](long k) {
    return "1\t" + std::to_string(k) + "\trs" + std::to_string(k) + "\tA\tG\t.\tPASS\t.\tGT\t0/1\t0/0\n";
  };
  if (put(vcf("S0001\tS0002", {})))
    for (long k = 1; k <= most && put(record(k)); ++k) written = k;
  ::close(fd);
}

// `samples` samples at `sites` sites made of a few dozen random haplotypes, some calls missing,
// and their phenotype table: a scan of many candidates that takes a while.
void write_scan_cohort(int samples, int sites) {
  std::mt19937 random(7);
  std::vector<std::vector<int>> founders(40, std::vector<int>(sites));
  for (auto& founder : founders)
    for (int& allele : founder) allele = static_cast<int>(random() % 2);
  std::vector<std::string> records(sites), header_ids;
  std::string table = "患者ID\t肝障害\n";
  for (int k = 0; k < sites; ++k)
    records[k] = "1\t" + std::to_string(100 * (k + 1)) + "\tsite" + std::to_string(k + 1) +
                 "\tA\tG\t.\tPASS\t.\tGT";
  for (int s = 0; s < samples; ++s) {
    const auto& one = founders[random() % founders.size()];
    const auto& two = founders[random() % founders.size()];
    header_ids.push_back("S" + std::to_string(s + 1));
    table += header_ids.back() + "\t" + std::to_string(random() % 3 == 0) + "\n";
    for (int k = 0; k < sites; ++k)
      records[k] += random() % 20 == 0 ? "\t./." : "\t" + std::to_string(one[k]) + "/" + std::to_string(two[k]);
  }
  std::string ids;
  for (const std::string& id : header_ids) ids += (ids.empty() ? "" : "\t") + id;
  write_bytes("scan_cohort.vcf", vcf(ids, records));
  write_bytes("scan_phenotypes.tsv", table);
}

}  // namespace

class CohortDialogTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<working_folder> folder_;
  FakeDesktop desktop_;
  QTemporaryDir settings_;  // the remembered inputs, away from the user's own

  void copy_examples() {
    for (const QString& name : QDir(VELMORA_EXAMPLES).entryList(QDir::Files))
      QVERIFY(QFile::copy(QDir(VELMORA_EXAMPLES).filePath(name), folder_->filePath(name)));
  }

  // Presses "コホート読込" and runs `drive` on the dialog while it is open; closes it with Cancel
  // unless `drive` ended it.
  void with_dialog(Form1& window, const std::function<void(CohortDialog&)>& drive) {
    bool driven = false;
    QTimer::singleShot(0, this, [&] {
      auto* dialog = qobject_cast<CohortDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      driven = true;
      drive(*dialog);
      if (dialog->isVisible()) named<QPushButton>(*dialog, "cancelButton")->click();
    });
    named<QPushButton>(window, "button6")->click();
    QVERIFY(driven);
  }

  // Picks row `code` of every shown locus and presses "リスク算出"; the two result texts.
  static QStringList calculate(const Form1& window, const std::vector<int>& codes) {
    const form_controls controls(window);
    controls.calculate([&](int k, int) { return codes[k - 1]; });
    return {controls.textBoxAA->toPlainText(), controls.textBoxA->toPlainText()};
  }

 private slots:
  void initTestCase() {
    QVERIFY(settings_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
  }
  void init() {
    folder_ = std::make_unique<working_folder>();
    desktop_ = FakeDesktop();
    QSettings(QStringLiteral("Velmora"), QStringLiteral("velmora")).clear();  // each test starts afresh
  }
  void cleanup() { folder_.reset(); }

  void importsTheExampleCohortAndSelectsIt() {
    copy_examples();
    Form1 window(desktop_);
    window.show();
    const std::string control_before = read_bytes(folder_->filePath("control.txt"));
    const QString name = QStringLiteral("NAT2副作用（VCFから）");
    const form_controls controls(window);
    calculate(window, {0, 2, 0, 0, 2, 0, 0});  // results of the example's own NAT2
    QVERIFY(!controls.textBoxAA->toPlainText().isEmpty());

    with_dialog(window, [&](CohortDialog& dialog) {
      list_sites(dialog, desktop_, "nat2_cohort.vcf", "nat2_phenotypes.tsv", nat2_loci);
      QCOMPARE(error_of(dialog), QString());
      const auto* sites = named<QTableWidget>(dialog, "siteTable");
      QCOMPARE(sites->rowCount(), 7);
      QCOMPARE(sites->item(0, 0)->text(), QString("rs1801279"));
      QCOMPARE(sites->item(0, 1)->text(), QString("8:18400191"));
      QCOMPARE(sites->item(0, 2)->text(), QString("G/A"));
      QCOMPARE(sites->item(0, 4)->text(), QString("G 1.0000 A 0.0000"));
      QVERIFY(sites->item(0, 6)->text().contains("単一アレル"));
      QCOMPARE(sites->item(1, 6)->text(), QString());
      const QString summary = named<QPlainTextEdit>(dialog, "summary")->toPlainText();
      QVERIFY2(summary.contains("サンプル 600 件を読み込み、600 件を採用"), qPrintable(summary));
      QVERIFY2(summary.contains("個体: 発症 49、非発症 551、不明 0"), qPrintable(summary));

      // An existing name is replaced only when the user says so; No writes nothing.
      const auto folder_before = folder_contents(folder_->path());
      import_nat2(dialog, "NAT2副作用");
      const QString shown = named<QLabel>(dialog, "targetPattern")->text();
      QVERIFY2(shown.startsWith("0100100（G T T C A A G）"), qPrintable(shown));
      QVERIFY(desktop_.messages.back().text.contains("置き換えますか"));
      QCOMPARE(desktop_.messages.back().buttons, message_buttons::yes_no_default_no);  // Enter keeps it
      QVERIFY(dialog.isVisible());
      QVERIFY(folder_contents(folder_->path()) == folder_before);

      named<QLineEdit>(dialog, "phenotypeName")->setText(name);
      QCOMPARE(named<QLineEdit>(dialog, "dataFile")->text(), QString("NAT2_VCF.txt"));
      QCOMPARE(named<QLineEdit>(dialog, "estimatesFile")->text(), QString("NAT2_VCF_estimates.txt"));
      named<QPushButton>(dialog, "importButton")->click();
      QCOMPARE(error_of(dialog), QString());
      QVERIFY(!dialog.isVisible());
    });

    // The files the command line writes: the example's data file as imported, and the control
    // table with one line more.
    QCOMPARE(read_bytes(folder_->filePath("NAT2_VCF.txt")), nat2_as_imported());
    QCOMPARE(read_bytes(folder_->filePath("control.txt")),
             control_before + cp932("NAT2副作用（VCFから）") + "\tNAT2_VCF.txt\tNAT2_VCF_estimates.txt\n");

    // The earlier results went; a line says what was imported.
    QVERIFY(controls.textBoxAA->toPlainText().isEmpty());
    QVERIFY(named<QLabel>(window, "genotypeUsed")->text().isEmpty());
    const QString said = controls.textBoxA->toPlainText();
    QVERIFY2(said.startsWith("コホート「nat2_cohort.vcf」から表現型「NAT2副作用（VCFから）」を読み込みました"
                             "（データファイル NAT2_VCF.txt）。") &&
                 said.contains("座位 7 個: rs1801279、rs1041983、") && said.contains("発症 49、非発症 551、不明 0"),
             qPrintable(said));
    QCOMPARE(controls.comboBox1->currentText(), name);
    QCOMPARE(controls.shown_loci(), 7);
    QCOMPARE(controls.locusName(1)->toolTip(), QString("rs1801279（アレル G/A）"));
    const QStringList imported = calculate(window, {0, 2, 0, 0, 2, 0, 0});
    QVERIFY2(imported[0].contains("0.3182"), qPrintable(imported[0]));
    controls.comboBox1->setCurrentIndex(0);  // the example's own NAT2 data file
    QCOMPARE(calculate(window, {0, 2, 0, 0, 2, 0, 0}), imported);
  }

  // The PLINK fileset of the same cohort, its loci by region: the same file.
  void aPlinkFilesetByRegionGivesTheSameFile() {
    copy_examples();
    Form1 window(desktop_);
    window.show();

    with_dialog(window, [&](CohortDialog& dialog) {
      desktop_.open_paths = {"nat2_cohort.bed", "nat2_phenotypes.tsv"};
      named<QPushButton>(dialog, "cohortBrowse")->click();
      named<QPushButton>(dialog, "phenotypeBrowse")->click();
      named<QRadioButton>(dialog, "byRegion")->setChecked(true);
      named<QLineEdit>(dialog, "regionChrom")->setText("8");
      named<QLineEdit>(dialog, "regionFrom")->setText("18400000");
      named<QLineEdit>(dialog, "regionTo")->setText("18400900");
      named<QPushButton>(dialog, "listSites")->click();
      QCOMPARE(named<QTableWidget>(dialog, "siteTable")->rowCount(), 7);
      import_nat2(dialog, "plink");
      QCOMPARE(error_of(dialog), QString());
    });

    QCOMPARE(read_bytes(folder_->filePath("plink.txt")), nat2_as_imported());
    QCOMPARE(form_controls(window).comboBox1->currentText(), QString("plink"));
  }

  // A region's sites are listed even beyond 16, for the choice of 2 to 16 of them.
  void aRegionIsListedWholeAndTwoToSixteenSitesAreTaken() {
    std::vector<std::string> records;
    for (int pos = 1; pos <= 18; ++pos)
      records.push_back("1\t" + std::to_string(pos * 10) + "\t.\tA\tG\t.\t.\t.\tGT\t0/1\t0/0\t1/1");
    write_bytes(folder_->filePath("wide.vcf"), vcf("A\tB\tC", records));
    write_bytes(folder_->filePath("wide.tsv"), "id\tstatus\nA\t1\nB\t0\nC\t1\n");
    write_control(folder_->path(), {});
    Form1 window(desktop_);
    window.show();

    with_dialog(window, [&](CohortDialog& dialog) {
      desktop_.open_paths = {"wide.vcf", "wide.tsv"};
      named<QPushButton>(dialog, "cohortBrowse")->click();
      named<QPushButton>(dialog, "phenotypeBrowse")->click();
      named<QRadioButton>(dialog, "byRegion")->setChecked(true);
      named<QLineEdit>(dialog, "regionChrom")->setText("1");
      named<QLineEdit>(dialog, "regionFrom")->setText("15");
      named<QLineEdit>(dialog, "regionTo")->setText("1000");
      named<QPushButton>(dialog, "listSites")->click();
      auto* sites = named<QTableWidget>(dialog, "siteTable");
      QCOMPARE(sites->rowCount(), 17);
      QCOMPARE(sites->item(0, 0)->text(), QString("1:20"));
      named<QLineEdit>(dialog, "phenotypeName")->setText("wide");
      named<QPushButton>(dialog, "importButton")->click();
      QVERIFY(error_of(dialog).contains("選んだ座位 17 個"));
      sites->item(0, 0)->setCheckState(Qt::Unchecked);
      QCOMPARE(named<QLabel>(dialog, "targetPattern")->text().left(16), QString(16, '*'));
      named<QPushButton>(dialog, "importButton")->click();
      QCOMPARE(error_of(dialog), QString());
    });

    const form_controls controls(window);
    QCOMPARE(controls.comboBox1->currentText(), QString("wide"));
    QCOMPARE(controls.shown_loci(), 16);
    QCOMPARE(controls.locusName(1)->toolTip(), QString("1:30（アレル A/G）"));
  }

  void refusalsLeaveTheFolderAsItWas_data() {
    QTest::addColumn<QString>("cohort");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("loci");
    QTest::addColumn<QString>("status_column");
    QTest::addColumn<QStringList>("said");

    QTest::newRow("multi-allelic site") << "multi.vcf" << "multi.tsv" << "rs1,rs2" << ""
                                        << QStringList{"ファイル「multi.vcf」", "部位 rs2", "アレルは 3 個"};
    QTest::newRow("status column missing")
        << "nat2_cohort.vcf" << "nat2_phenotypes.tsv" << nat2_loci << "副作用"
        << QStringList{"ファイル「nat2_phenotypes.tsv」", "列「副作用」"};
    QTest::newRow("PLINK's status coding not chosen")
        << "long.vcf" << "plink_coded.tsv" << "rs1,rs2" << ""
        << QStringList{"ファイル「plink_coded.tsv」", "状態の列", "「PLINK: 2 発症、1 非発症、0 と -9 は不明」にすれば"};
    QTest::newRow("locus not found") << "nat2_cohort.vcf" << "nat2_phenotypes.tsv" << "rs1801279,rs999" << ""
                                     << QStringList{"ファイル「nat2_cohort.vcf」", "部位 rs999"};
    QTest::newRow("ID given twice") << "nat2_cohort.vcf" << "nat2_phenotypes.tsv" << "rs1208, rs1801279 rs1208" << ""
                                    << QStringList{"ID「rs1208」が二度入力されています"};
    QTest::newRow("VCF without a table") << "nat2_cohort.vcf" << "" << nat2_loci << ""
                                         << QStringList{"表現型の表を選んでください"};
    QTest::newRow("not a VCF") << "junk.vcf" << "multi.tsv" << "rs1,rs2" << ""
                               << QStringList{"ファイル「junk.vcf」", "VCF でも BCF でもありません"};
    QTest::newRow("no IDs to list") << "nat2_cohort.vcf" << "nat2_phenotypes.tsv" << " , " << ""
                                    << QStringList{"部位の ID を入力してください"};
    QTest::newRow("table naming no sample of the cohort")
        << "long.vcf" << "strangers.tsv" << "rs1,rs2" << ""
        << QStringList{"ファイル「strangers.tsv」", "表の ID: P1, P2", "コホートのサンプル: A, XXX"};
    // Listed without fault, refused when the data file is made: its line would be too long.
    QTest::newRow("sample ID too long for the data file")
        << "long.vcf" << "long.tsv" << "rs1,rs2" << ""
        << QStringList{"ファイル「long.txt」", "サンプル " + QString(80, 'X'), "78 バイトまで"};
  }

  void refusalsLeaveTheFolderAsItWas() {
    QFETCH(QString, cohort);
    QFETCH(QString, table);
    QFETCH(QString, loci);
    QFETCH(QString, status_column);
    QFETCH(QStringList, said);
    copy_examples();
    write_bytes(folder_->filePath("multi.vcf"),
                vcf("A\tB", {"1\t100\trs1\tC\tT\t.\t.\t.\tGT\t0/1\t0/0", "1\t200\trs2\tG\tA,T\t.\t.\t.\tGT\t0/2\t0/0"}));
    write_bytes(folder_->filePath("multi.tsv"), "id\tstatus\nA\t1\nB\t0\n");
    write_bytes(folder_->filePath("strangers.tsv"), "id\tstatus\nP1\t1\nP2\t0\n");
    write_bytes(folder_->filePath("junk.vcf"), "these are not the lines of a VCF\n");
    const std::string long_id(80, 'X');
    write_bytes(folder_->filePath("long.vcf"), vcf("A\t" + long_id, {"1\t100\trs1\tC\tT\t.\t.\t.\tGT\t0/1\t0/0",
                                                                     "1\t200\trs2\tG\tA\t.\t.\t.\tGT\t1/1\t0/0"}));
    write_bytes(folder_->filePath("long.tsv"), "id\tstatus\nA\t1\n" + long_id + "\t0\n");
    write_bytes(folder_->filePath("plink_coded.tsv"), "id\tstatus\nA\t2\n" + long_id + "\t1\n");
    Form1 window(desktop_);
    window.show();
    const QStringList phenotypes = phenotypes_of(window);
    const auto folder_before = folder_contents(folder_->path());

    with_dialog(window, [&](CohortDialog& dialog) {
      named<QLineEdit>(dialog, "statusColumn")->setText(status_column);
      list_sites(dialog, desktop_, cohort, table, loci);
      if (error_of(dialog).isEmpty()) {
        named<QLineEdit>(dialog, "phenotypeName")->setText("long");
        named<QPushButton>(dialog, "importButton")->click();
      }
      const QString error = error_of(dialog);
      for (const QString& words : said) QVERIFY2(error.contains(words), qPrintable(error));
      // In Japanese: no English sentence left in it.
      static const QRegularExpression english(QStringLiteral("\\b(not|the|is|no|of|a|cannot|file|imported|case)\\b"));
      QVERIFY2(!error.contains(english), qPrintable(error));
      QVERIFY(dialog.isVisible());
    });

    QVERIFY(folder_contents(folder_->path()) == folder_before);
    QCOMPARE(phenotypes_of(window), phenotypes);
    QCOMPARE(form_controls(window).comboBox1->currentIndex(), 0);
  }

  // The scan of the example's cohort finds the example's own target first, as `velmora-cli scan`
  // does on its data file; taking that row sets the target and the model. Nothing is written.
  void theScansFirstRowBecomesTheTarget() {
    copy_examples();
    Form1 window(desktop_);
    window.show();
    const auto folder_before = folder_contents(folder_->path());

    with_dialog(window, [&](CohortDialog& dialog) {
      list_sites(dialog, desktop_, "nat2_cohort.vcf", "nat2_phenotypes.tsv", nat2_loci);
      named<QPushButton>(dialog, "scanButton")->click();
      QCOMPARE(error_of(dialog), QString());
      const auto* rows = named<QTableWidget>(dialog, "scanTable");
      QCOMPARE(rows->rowCount(), 15);  // 5 candidates, 3 models
      const QStringList first{"GTTCAAG", "0.1948", "RECESSIVE", "0.001041", "0.01354"};  // 13 rows tested
      for (int c = 0; c < first.size(); ++c) QCOMPARE(rows->item(0, c)->text(), first[c]);
      QCOMPARE(rows->item(0, 5)->text().count(" / "), 1);
      QCOMPARE(rows->item(1, 2)->text(), QString("GENOTYPE"));
      QCOMPARE(rows->item(1, 5)->text().count(" / "), 2);

      named<QPushButton>(dialog, "takeScanRow")->click();
      const QString shown = named<QLabel>(dialog, "targetPattern")->text();
      QVERIFY2(shown.startsWith("0100100（G T T C A A G）"), qPrintable(shown));
      QCOMPARE(named<QComboBox>(dialog, "model")->currentText(), QString("RECESSIVE"));

      // Another choice of loci makes the scan stale.
      named<QTableWidget>(dialog, "siteTable")->item(0, 0)->setCheckState(Qt::Unchecked);
      QCOMPARE(rows->rowCount(), 0);
    });

    QVERIFY(folder_contents(folder_->path()) == folder_before);
  }

  // Single alleles with 9 permutations: the first row leaves the other loci open, its adjusted p is
  // the family-wise one (at best 1/10, said in its tooltip), and taking it sets `*` as the target
  // of the open loci.
  void aPermutedScanOfAllelesTakesAnOpenTarget() {
    copy_examples();
    Form1 window(desktop_);
    window.show();
    with_dialog(window, [&](CohortDialog& dialog) {
      list_sites(dialog, desktop_, "nat2_cohort.vcf", "nat2_phenotypes.tsv", nat2_loci);
      named<QSpinBox>(dialog, "scanPermutations")->setValue(9);
      named<QComboBox>(dialog, "scanCandidates")->setCurrentIndex(1);
      named<QPushButton>(dialog, "scanButton")->click();
      QCOMPARE(error_of(dialog), QString());
      const auto* rows = named<QTableWidget>(dialog, "scanTable");
      QCOMPARE(rows->item(0, 0)->text(), QString("****G**"));  // the cohort's first allele of the site
      QCOMPARE(rows->item(0, 4)->text(), QString("0.1"));
      QVERIFY(rows->item(0, 4)->toolTip().contains("並べ替え 9 回"));
      named<QPushButton>(dialog, "takeScanRow")->click();
      const QString shown = named<QLabel>(dialog, "targetPattern")->text();
      const QString pattern = rows->item(0, 0)->data(Qt::UserRole).toString();
      QCOMPARE(pattern.count('*'), 6);
      QVERIFY2(shown.startsWith(pattern), qPrintable(shown));
    });
  }

  void cancelWritesAndChangesNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("import") << "importButton";
    QTest::newRow("scan") << "scanButton";
  }

  // Cancel stops the work (the scan between its steps, the reading at its end): the dialog says
  // 取り消し中 until the work's threads have ended, and nothing is written.
  void cancelWritesAndChangesNothing() {
    QFETCH(QString, button);
    copy_examples();
    Form1 window(desktop_);
    window.show();
    const auto folder_before = folder_contents(folder_->path());
    QSemaphore held;
    bool cancelled = false;
    QString said;

    with_dialog(window, [&](CohortDialog& dialog) {
      list_sites(dialog, desktop_, "nat2_cohort.vcf", "nat2_phenotypes.tsv", nat2_loci);
      named<QLineEdit>(dialog, "phenotypeName")->setText("cancelled");
      dialog.set_progress_delay(0);
      dialog.set_work_gate([&held] { held.acquire(); });
      const int threads_before = QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
      QTimer watch;
      connect(&watch, &QTimer::timeout, [&] {
        auto* progress = dialog.findChild<QProgressDialog*>();
        if (progress == nullptr || !progress->isVisible() || cancelled) return;
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        cancelled = true;
        said = progress->labelText();
        held.release();  // the work goes on only now, already told to stop
      });
      watch.start(10);
      const QString pattern = named<QLabel>(dialog, "targetPattern")->text();
      const QString model = named<QComboBox>(dialog, "model")->currentText();
      named<QPushButton>(dialog, button)->click();
      QVERIFY(cancelled);
      QVERIFY2(said.startsWith("取り消し中"), qPrintable(said));
      // Back from the button: the job and every thread it started have ended.
      QCOMPARE(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), threads_before);
      QCOMPARE(error_of(dialog), QString());
      QVERIFY(dialog.isVisible());
      QCOMPARE(named<QTableWidget>(dialog, "scanTable")->rowCount(), 0);
      QCOMPARE(named<QLabel>(dialog, "targetPattern")->text(), pattern);
      QCOMPARE(named<QComboBox>(dialog, "model")->currentText(), model);
    });

    QVERIFY(folder_contents(folder_->path()) == folder_before);
    QVERIFY(!phenotypes_of(window).contains("cancelled"));
  }

  // Cancel while a cohort is being read: the reader stops at its next record although the file
  // would go on (a pipe fed without end), its thread ends and nothing is written.
  void cancelStopsTheReadingMidFile() {
    copy_examples();
    QVERIFY(QDir(folder_->path()).mkdir("pipe"));
    const QByteArray pipe = QFile::encodeName(folder_->filePath("pipe/endless.vcf"));
    QVERIFY(::mkfifo(pipe.constData(), 0600) == 0);
    std::signal(SIGPIPE, SIG_IGN);  // the reader's close shows as EPIPE to the feeder
    Form1 window(desktop_);
    window.show();
    const auto folder_before = folder_contents(folder_->path());
    constexpr long most = 5'000'000;  // far more than the reader takes before the Cancel
    std::atomic<long> written{0};
    bool cancelled = false;
    QString said;

    with_dialog(window, [&](CohortDialog& dialog) {
      // A first listing starts what Qt's own threads a listing needs.
      list_sites(dialog, desktop_, "nat2_cohort.vcf", "nat2_phenotypes.tsv", nat2_loci);
      dialog.set_progress_delay(0);
      const qsizetype threads_before = thread_count();
      std::thread feeder(feed_pipe, pipe, most, std::ref(written));
      QTimer watch;
      connect(&watch, &QTimer::timeout, [&] {
        auto* progress = dialog.findChild<QProgressDialog*>();
        if (progress == nullptr || !progress->isVisible() || cancelled || written < 20'000) return;
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        cancelled = true;
        said = progress->labelText();
      });
      watch.start(10);
      list_sites(dialog, desktop_, QString::fromLocal8Bit(pipe), "nat2_phenotypes.tsv", "rs1,rs2");
      feeder.join();  // ends once the reader has closed the pipe
      QVERIFY(cancelled);
      QVERIFY2(said.startsWith("取り消し中"), qPrintable(said));
      QVERIFY2(written < most, "the reader read on to the end of the file");
      QCOMPARE(thread_count(), threads_before);
      QCOMPARE(error_of(dialog), QString());
      QCOMPARE(named<QTableWidget>(dialog, "siteTable")->rowCount(), 0);
    });
    QVERIFY(folder_contents(folder_->path()) == folder_before);
  }

  // Cancel while the scan estimates its rows: it ends within a few steps, not after the rows left,
  // its threads end, and it shows and writes nothing.
  void cancelStopsTheScanMidway() {
    copy_examples();
    write_scan_cohort(3000, 12);
    Form1 window(desktop_);
    window.show();
    const auto folder_before = folder_contents(folder_->path());
    constexpr int busy_ms = 1000;     // the scan is under way by then, far from its end
    constexpr int stopped_ms = 2000;  // one EM step or interval trial per thread, on a busy machine
    QElapsedTimer since_cancel;

    with_dialog(window, [&](CohortDialog& dialog) {
      list_sites(dialog, desktop_, "scan_cohort.vcf", "scan_phenotypes.tsv",
                 "site1,site2,site3,site4,site5,site6,site7,site8,site9,site10,site11,site12");
      QCOMPARE(error_of(dialog), QString());
      dialog.set_progress_delay(0);
      QElapsedTimer running;
      QTimer watch;
      connect(&watch, &QTimer::timeout, [&] {
        auto* progress = dialog.findChild<QProgressDialog*>();
        if (progress == nullptr || !progress->isVisible() || since_cancel.isValid() || running.elapsed() < busy_ms)
          return;
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        since_cancel.start();
      });
      watch.start(10);
      const qsizetype threads_before = thread_count();
      running.start();
      named<QPushButton>(dialog, "scanButton")->click();
      QVERIFY2(since_cancel.isValid(), "the scan ended before the Cancel: make the cohort larger");
      QVERIFY2(since_cancel.elapsed() < stopped_ms, qPrintable(QString::number(since_cancel.elapsed())));
      QCOMPARE(thread_count(), threads_before);
      QCOMPARE(error_of(dialog), QString());
      QCOMPARE(named<QTableWidget>(dialog, "scanTable")->rowCount(), 0);
    });
    QVERIFY(folder_contents(folder_->path()) == folder_before);
  }

  // On a laptop's screen, less a panel and the title bar, every control can be reached: the inputs
  // scroll, the summary, the error line and the buttons stay in view, nothing overlaps.
  void theDialogFitsALaptop_data() {
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1366x768") << QSize(1366, 768);
    QTest::newRow("1280x720") << QSize(1280, 720);
  }
  void theDialogFitsALaptop() {
    QFETCH(QSize, screen);
    copy_examples();
    CohortDialog dialog(desktop_);
    const QSize room = screen - QSize(0, 40 + 30);
    const QSize least = dialog.minimumSizeHint();
    QVERIFY2(least.width() <= room.width() && least.height() <= room.height(),
             qPrintable(QString("%1x%2").arg(least.width()).arg(least.height())));
    dialog.resize(room);
    dialog.show();
    list_sites(dialog, desktop_, "nat2_cohort.vcf", "nat2_phenotypes.tsv", nat2_loci);
    named<QLabel>(dialog, "errorText")->setText("長い説明がここに入ります。");
    named<QLabel>(dialog, "errorText")->show();
    QApplication::processEvents();
    QCOMPARE(dialog.size(), room);

    auto* scroll = named<QScrollArea>(dialog, "inputsScroll");
    const QRect viewport(scroll->viewport()->mapTo(&dialog, QPoint(0, 0)), scroll->viewport()->size());
    const QRect inside = dialog.rect();
    int reached = 0;
    for (QWidget* control : dialog.findChildren<QWidget*>()) {
      if (!control->isVisibleTo(&dialog) || control->objectName().isEmpty() || control->focusPolicy() == Qt::NoFocus) continue;
      const QWidget* holder = control->parentWidget();
      if (holder != nullptr && qobject_cast<QAbstractItemView*>(holder->parentWidget()))
        continue;  // a table's cell, scrolled within its table
      const bool scrolled = scroll->widget()->isAncestorOf(control);
      if (scrolled) {  // the whole control, not only a line edit's cursor as ensureWidgetVisible would
        const QPoint in_inputs = control->mapTo(scroll->widget(), QPoint(0, 0));
        const int half_width = control->width() / 2 + 1, half_height = control->height() / 2 + 1;
        scroll->ensureVisible(in_inputs.x() + half_width, in_inputs.y() + half_height, half_width, half_height);
      }
      QApplication::processEvents();
      const QRect at(control->mapTo(&dialog, QPoint(0, 0)), control->size());
      const QRect frame = scrolled ? viewport : inside;
      // Whole in view, or as much of it as the view holds.
      const QRect seen = frame.intersected(at);
      QVERIFY2(seen.width() >= std::min(at.width(), frame.width()) && seen.height() >= std::min(at.height(), frame.height()),
               qPrintable(control->objectName()));
      ++reached;
    }
    QVERIFY(reached >= 25);
    for (const char* fixed : {"summary", "errorText", "importButton", "cancelButton"}) {
      const QWidget* control = named<QWidget>(dialog, fixed);
      QVERIFY2(!scroll->isAncestorOf(control), fixed);
      QVERIFY2(inside.contains(QRect(control->mapTo(&dialog, QPoint(0, 0)), control->size())), fixed);
      QVERIFY2(!viewport.intersects(QRect(control->mapTo(&dialog, QPoint(0, 0)), control->size())), fixed);
    }
  }

  // Tab goes through the dialog as it reads, top to bottom, the tables once each; the two radio
  // buttons are one stop, between which the arrow keys choose.
  void tabFollowsTheReadingOrder() {
    CohortDialog dialog(desktop_);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    named<QLineEdit>(dialog, "cohortFile")->setFocus();
    QStringList visited;
    for (int i = 0; i < 28; ++i) {
      visited << QApplication::focusWidget()->objectName();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, (QStringList{"cohortFile", "cohortBrowse", "phenotypeFile", "phenotypeBrowse", "idColumn",
                                   "statusColumn", "statusCoding", "fidIid", "byRegion", "regionChrom", "regionFrom",
                                   "regionTo", "lociIds", "listSites", "siteTable", "scanButton",
                                   "scanPermutations", "scanCandidates", "takeScanRow", "scanTable", "model", "phenotypeName", "description", "dataFile",
                                   "estimatesFile", "summary", "importButton", "cancelButton"}));
    for (const char* back : {"cancelButton", "importButton", "summary"}) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
      QCOMPARE(QApplication::focusWidget()->objectName(), QString(back));
    }
  }

  // The next dialog starts from the inputs of the last one, closed by Cancel or by an import.
  void theLastInputsAreRemembered() {
    {
      CohortDialog dialog(desktop_);
      named<QLineEdit>(dialog, "cohortFile")->setText("nat2_cohort.vcf");
      named<QLineEdit>(dialog, "phenotypeFile")->setText("nat2_phenotypes.tsv");
      named<QLineEdit>(dialog, "statusColumn")->setText("副作用");
      named<QComboBox>(dialog, "statusCoding")->setCurrentIndex(1);
      named<QRadioButton>(dialog, "byRegion")->setChecked(true);
      named<QLineEdit>(dialog, "regionChrom")->setText("8");
      named<QLineEdit>(dialog, "lociIds")->setText(nat2_loci);
      named<QComboBox>(dialog, "model")->setCurrentText("RECESSIVE");
      named<QLineEdit>(dialog, "phenotypeName")->setText("NAT2（前回）");
      named<QSpinBox>(dialog, "scanPermutations")->setValue(99);
      named<QComboBox>(dialog, "scanCandidates")->setCurrentIndex(3);
      dialog.reject();
    }
    CohortDialog again(desktop_);
    QCOMPARE(named<QLineEdit>(again, "cohortFile")->text(), QString("nat2_cohort.vcf"));
    QCOMPARE(named<QLineEdit>(again, "phenotypeFile")->text(), QString("nat2_phenotypes.tsv"));
    QCOMPARE(named<QLineEdit>(again, "statusColumn")->text(), QString("副作用"));
    QCOMPARE(named<QComboBox>(again, "statusCoding")->currentData().toString(), QString("plink"));
    QVERIFY(named<QRadioButton>(again, "byRegion")->isChecked());
    QCOMPARE(named<QLineEdit>(again, "regionChrom")->text(), QString("8"));
    QCOMPARE(named<QLineEdit>(again, "lociIds")->text(), nat2_loci);
    QCOMPARE(named<QComboBox>(again, "model")->currentText(), QString("RECESSIVE"));
    QCOMPARE(named<QLineEdit>(again, "phenotypeName")->text(), QString("NAT2（前回）"));
    QCOMPARE(named<QLineEdit>(again, "dataFile")->text(), QString("NAT2.txt"));
    QCOMPARE(named<QSpinBox>(again, "scanPermutations")->value(), 99);
    QCOMPARE(named<QComboBox>(again, "scanCandidates")->currentData().toString(), QString("all"));
  }
};

QTEST_MAIN(CohortDialogTest)
#include "cohort_dialog_test.moc"
