// The window's choice of the standard estimator: a check box remembered for each phenotype, and
// texts that say which estimator made them.
#include <QCheckBox>
#include <QTest>

#include <memory>

#include "fake_desktop.h"
#include "form1.h"
#include "window_fixture.h"

using namespace WFA;
using namespace WFA::fixture;

class StandardEstimatorWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<working_folder> folder_;
  FakeDesktop desktop_;

  // Fills every shown locus with its second choice and presses "リスク算出".
  static void calculate(const form_controls& c) {
    c.calculate([](int, int count) { return count > 1 ? 1 : 0; });
  }

 private slots:
  void init() {
    folder_ = std::make_unique<working_folder>();
    QVERIFY(folder_->dir.isValid());
    desktop_ = FakeDesktop{};
  }
  void cleanup() { folder_.reset(); }

  void choiceIsRememberedPerPhenotypeAndNamedInTheTexts() {
    write_control(folder_->path(), {{"一", "one.txt", "one_out.txt"}, {"二", "two.txt", "two_out.txt"}});
    write_bytes(folder_->filePath("one.txt"), data_file(2));
    write_bytes(folder_->filePath("two.txt"), data_file(3));
    Form1 window(desktop_);
    window.show();
    const form_controls c(window);
    QCheckBox* standard = named<QCheckBox>(window, "checkBox1");
    const QString named_standard = QStringLiteral("推定法：標準");

    QVERIFY(!standard->isChecked());
    calculate(c);
    QVERIFY(!c.textBoxA->toPlainText().contains(named_standard));

    standard->setChecked(true);
    calculate(c);
    QVERIFY(c.textBoxA->toPlainText().contains(named_standard));
    QVERIFY(c.textBoxAA->toPlainText().contains(named_standard));

    // The other phenotype keeps the default until it is chosen for it; the first keeps its choice.
    c.comboBox1->setCurrentIndex(1);
    QVERIFY(!standard->isChecked());
    calculate(c);
    QVERIFY(!c.textBoxA->toPlainText().contains(named_standard));
    c.comboBox1->setCurrentIndex(0);
    QVERIFY(standard->isChecked());
  }
};

QTEST_MAIN(StandardEstimatorWindowTest)
#include "standard_estimator_window_test.moc"
