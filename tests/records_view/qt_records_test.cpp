// The Qt shells of the run records: a channel's plot window (Qt Charts) and the PDF report,
// read back with pdftotext.
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLineSeries>
#include <QProcess>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "forms_qt/qt_form_fixture.h"
#include "platform/records_view/pdf_description.h"
#include "platform/records_view/qt_plot_window.h"
#include "platform/records_view/qt_record_windows.h"
#include "platform/records_view/qt_report_pdf.h"
#include "records/channel_plot.h"
#include "records/report_layout.h"
#include "records/run_record.h"
#include "records/sinks/record_sinks.h"
#include "store/measurement_store.h"
#include "util/main_window_controls.h"

namespace {

constexpr int FAULTY_CHANNEL = 12;
constexpr float EXPECTED = 1.95f;

class QtRecords : public QtFormFixture {
 protected:
  void SetUp() override {
    QtFormFixture::SetUp();
    auto views = std::make_unique<QtRecordViews>();
    Views = views.get();
    InstallRecordViews(std::move(views));
    ASSERT_TRUE(folder_.isValid());
    std::memset(&MeasurementStore, 0, sizeof MeasurementStore);
    RunRecord = RunRecordData{};
    // A complete run: every channel at its expected voltage, channel 12 off by 0.1 V in every
    // 100th cycle, 320 cycles in all.
    MeasurementStore.ReadIndex = CYCLE_CAPACITY - 1;
    MeasurementStore.ToleranceDeltas = 0.0217f;
    MeasurementStore.ToleranceDeltaAverages = 0.0138f;
    MeasurementStore.ToleranceInputs = 0.17f;
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      const float expected = ch == FAULTY_CHANNEL ? EXPECTED : 0.15f * static_cast<float>(ch + 1);
      MeasurementStore.AccountVoltages[ch] = expected;
      MeasurementStore.MultiplierAverages[ch] = 1.0f;
      for (int k = 0; k < CYCLE_CAPACITY; ++k) {
        const float read = ch == FAULTY_CHANNEL && k % 100 == 0 ? expected + 0.1f : expected;
        MeasurementStore.InputSeries[ch][k] = read;
        MeasurementStore.OffsetSeries[ch][k] = std::fabs(read - expected);
      }
    }
    RunRecord.RunStored = true;
    RunRecord.RunNumber = 1;
    RunRecord.RequestedRateHz = RunRecord.AchievedRateHz = 1000;
    // The window's values the records read by name: every channel judged, in 0-10 V.
    for (int ch = 0; ch < CHANNEL_COUNT; ++ch) {
      auto* judged = Add<TCheckBox>(Form, 0, 0, 10, 10);
      judged->SetName("CheckBox_Stop_Channel" + std::to_string(ch));
      judged->SetChecked(true);
      auto* shown = Add<TCheckBox>(Form, 0, 0, 10, 10);
      shown->SetName("CheckBox_Check_Channel" + std::to_string(ch));
      shown->SetChecked(true);
      auto* range = Add<TLabel>(Form, 0, 0, 10, 10);
      range->SetName("Label_Gains_Channel" + std::to_string(ch));
      range->SetCaption("0-10В");
    }
    auto* default_range = Add<TComboBox>(Form, 0, 0, 10, 10);
    default_range->SetName("ComboBox_Settings_Board_Gain");
    default_range->Items().Add("0-10В");
    default_range->SetItemIndex(0);
    Add<TCheckBox>(Form, 0, 0, 10, 10)->SetName("CheckBox_Settings_Stop");
    Form_Main = Form;
  }

  void TearDown() override {
    Form_Main = nullptr;
    InstallRecordViews(nullptr);
    QtFormFixture::TearDown();
  }

  // The stored run's result, as a real board's: the window's values above judged it.
  RunResult Result() const {
    RunFacts facts;
    facts.StartSeconds = 1797416400;  // 16.12.2026 10:20:00 UTC
    facts.EndSeconds = 1797416430;
    facts.LoopMicroseconds = 32000000;
    facts.RunNumber = 1;
    facts.RequestedRateHz = facts.NoticeRateHz = 1000;
    facts.ProgramVersion = "1.3.0.0";
    RunResult result = Run_Result_Take(facts);
    result.Identity.Library = "симулятор платы";
    result.Identity.BoardName = "PCI-1713 BoardID=0";
    result.Identity.Simulated = false;
    result.Serial = "SN-0042";
    result.Operator = "Иванов И.И.";
    vRun_Result_Judge(result);
    return result;
  }

  // The page written as PDF to the file; false with the reason.
  static bool bPdf_Write(const RunResult& result, const std::string& path, std::string& error) {
    return bReport_Pdf_Write(result, path, error);
  }

  QtRecordViews* Views = nullptr;  // installed for the test: the records' plots and reports

  std::string Path(const char* name) const { return folder_.filePath(QString::fromUtf8(name)).toStdString(); }

  static QString sRun(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitCode() != 0) return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
  }

  // What the program prints on standard error (a reader's complaint about the file), and its output.
  static QString sRun_Quiet(const QString& program, const QStringList& arguments, QString& complaints) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitCode() != 0) complaints += program + " failed. ";
    complaints += QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
  }

 private:
  QTemporaryDir folder_;
};

template <class S>
S* Series(QChart* chart, const QString& name) {
  for (QAbstractSeries* series : chart->series())
    if (series->name() == name) return qobject_cast<S*>(series);
  return nullptr;
}

TEST_F(QtRecords, PlotOfAFaultyChannelShowsEveryCycleTheBandAndTheValuesOutsideIt) {
  Views->ShowPlot(Channel_Plot(Result(), FAULTY_CHANNEL));
  const std::vector<QWidget*> plots = Views->PlotWindows();
  ASSERT_EQ(plots.size(), 1u);
  auto* window = static_cast<TQtPlotWindow*>(plots[0]);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("График канала 12"));
  QChart* chart = window->Chart();

  auto* values = Series<QLineSeries>(chart, QString::fromUtf8("Uсчит."));
  ASSERT_NE(values, nullptr);
  ASSERT_EQ(values->count(), CYCLE_CAPACITY);
  EXPECT_DOUBLE_EQ(values->at(0).y(), static_cast<double>(EXPECTED + 0.1f));
  EXPECT_DOUBLE_EQ(values->at(1).y(), static_cast<double>(EXPECTED));
  EXPECT_EQ(values->at(31999).x(), 31999.0);
  EXPECT_DOUBLE_EQ(values->at(31999).y(),
                   static_cast<double>(MeasurementStore.InputSeries[FAULTY_CHANNEL][31999]));

  auto* band = Series<QAreaSeries>(chart, QString::fromUtf8("Допуск Uразбр. макс."));
  ASSERT_NE(band, nullptr);
  ASSERT_NE(band->upperSeries(), nullptr);
  ASSERT_NE(band->lowerSeries(), nullptr);
  EXPECT_NEAR(band->upperSeries()->at(0).y(), 1.95 + 0.0217, 1e-6);
  EXPECT_NEAR(band->lowerSeries()->at(0).y(), 1.95 - 0.0217, 1e-6);
  EXPECT_EQ(band->upperSeries()->at(1).x(), 31999.0);

  // Cycles 0, 100, ..., 31900 lie 0.1 V above, each in a slice of its own: 320 red marks.
  auto* marks = Series<QScatterSeries>(chart, QString::fromUtf8("Вне допуска"));
  ASSERT_NE(marks, nullptr);
  ASSERT_EQ(marks->count(), 320);
  EXPECT_EQ(marks->at(1).x(), 100.0);
  EXPECT_EQ(marks->color(), QColor(255, 0, 0));
  EXPECT_NE(Series<QLineSeries>(chart, QString::fromUtf8("Uрасч.")), nullptr);
  EXPECT_NE(Series<QLineSeries>(chart, QString::fromUtf8("Uсчит.ср.")), nullptr);

  // Zoomed in, then reset: the whole run again.
  chart->zoom(4.0);
  auto* axis_x = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).first());
  ASSERT_NE(axis_x, nullptr);
  EXPECT_GT(axis_x->min(), 0.0);
  // Zoomed in, the marks are those of the cycles shown.
  const int shown = static_cast<int>(std::ceil(axis_x->max() / 100) - std::ceil(axis_x->min() / 100));
  EXPECT_NEAR(marks->count(), shown, 1);
  window->ResetZoom();
  EXPECT_EQ(marks->count(), 320);
  EXPECT_EQ(axis_x->min(), 0.0);
  EXPECT_EQ(axis_x->max(), 31999.0);
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Views->PlotWindows().empty());
}

// The labels the x axis draws: the texts below the plot area that are whole numbers.
std::vector<QString> AxisXLabels(TQtPlotWindow* window) {
  QChart* chart = window->Chart();
  const double bottom = chart->mapToScene(chart->plotArea().bottomLeft()).y();
  std::vector<std::pair<double, QString>> found;
  for (QGraphicsItem* item : window->View()->scene()->items()) {
    QString text;
    if (auto* rich = dynamic_cast<QGraphicsTextItem*>(item)) text = rich->toPlainText();
    if (auto* simple = dynamic_cast<QGraphicsSimpleTextItem*>(item)) text = simple->text();
    bool whole = false;
    text.toLongLong(&whole);
    const QRectF place = item->sceneBoundingRect();
    if (whole && item->isVisible() && place.top() >= bottom - 1) found.emplace_back(place.center().x(), text);
  }
  std::sort(found.begin(), found.end());
  std::vector<QString> labels;
  for (const auto& [x, text] : found) labels.push_back(text);
  return labels;
}

// A run of one cycle, and one of three: every x label names a whole cycle once, and the flat
// values get room around them in their own units.
TEST_F(QtRecords, PlotOfAShortRunLabelsEachCycleOnce) {
  for (int cycles : {1, 3}) {
    TPlot plot;
    plot.Title = "short";
    plot.XTitle = "Цикл";
    plot.YTitle = "U, В";
    plot.SeriesName = "Uсчит.";
    plot.Values.assign(static_cast<size_t>(cycles), 0.15f);
    Views->ShowPlot(plot);
    auto* window = static_cast<TQtPlotWindow*>(Views->PlotWindows().back());
    QTest::qWait(50);  // the chart lays its axes out
    const std::vector<QString> labels = AxisXLabels(window);
    QStringList shown;
    for (const QString& label : labels) shown << label;
    ASSERT_FALSE(labels.empty()) << cycles;
    EXPECT_EQ(labels.front(), "0") << shown.join(' ').toStdString();
    for (size_t i = 1; i < labels.size(); ++i)
      EXPECT_GT(labels[i].toLongLong(), labels[i - 1].toLongLong()) << shown.join(' ').toStdString();
    auto* axis_y = qobject_cast<QValueAxis*>(window->Chart()->axes(Qt::Vertical).first());
    ASSERT_NE(axis_y, nullptr);
    EXPECT_LT(axis_y->min(), 0.15);
    EXPECT_GT(axis_y->max(), 0.15);
    EXPECT_GE(axis_y->max() - axis_y->min(), 0.001) << "room in volts, not micro-volts";
    window->close();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(QtRecords, ReportPdfIsOneLandscapeA4PageWithSerialVerdictAndFailingChannel) {
  const RunResult result = Result();
  const TReportPage page = Report_Layout(result);
  const std::string path = Path("report.pdf");
  std::string error;
  ASSERT_TRUE(bPdf_Write(result, path, error)) << error;

  const QString info = sRun("pdfinfo", {QString::fromStdString(path)});
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
  EXPECT_TRUE(
      info.contains(QRegularExpression("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts \\(A4\\)")))
      << info.toStdString();

  const QString text = sRun("pdftotext", {"-layout", QString::fromStdString(path), "-"});
  ASSERT_FALSE(text.isEmpty());
  EXPECT_EQ(page.Verdict, "НЕ ГОДЕН");
  ASSERT_EQ(page.Reasons, std::vector<std::string>{"Канал 12: вне допуска Uразбр. макс."});
  const std::string end = sReport_Date_Time(1797416430);
  for (const char* expected :
       {"SN-0042", "НЕ ГОДЕН", "Канал 12: вне допуска Uразбр. макс.", "Иванов И.И.", "не годен",
        "симулятор платы", "PCI-1713 BoardID=0", end.c_str(), "Uразбр. макс."})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

// Long and odd values never run off the page unmarked nor break its lines; a simulated run's
// page says so in full and is never green.
TEST_F(QtRecords, ReportPdfShortensLongValuesAndShowsASimulatedRunAsSuch) {
  RunResult result = Result();
  result.Serial = "SN\nLINE2" + std::string(10000, '7');
  result.Operator = "Петров\tП.";
  result.Identity.Simulated = true;
  result.Identity.Library = "Имитация плат PCI-1713 на стенде делителей";
  vRun_Result_Judge(result);
  const TReportPage page = Report_Layout(result);
  ASSERT_FALSE(result.Judgement.empty());
  const std::string verdict = "ИМИТАЦИЯ (по показаниям: " + result.Judgement + ")";
  EXPECT_EQ(page.Verdict, verdict);
  EXPECT_TRUE(page.VerdictAlarm) << "a simulated run is never printed green";
  const std::string path = Path("long.pdf");
  std::string error;
  ASSERT_TRUE(bPdf_Write(result, path, error)) << error;
  const QString text = sRun("pdftotext", {"-layout", QString::fromStdString(path), "-"});
  ASSERT_FALSE(text.isEmpty());
  EXPECT_TRUE(text.contains(QString::fromUtf8("SN↵LINE2777"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QString::fromUtf8("LINE2777\n"))) << "a typed line feed starts no new line";
  EXPECT_TRUE(text.contains(QString::fromUtf8("…")));
  EXPECT_TRUE(text.contains(QString::fromUtf8("Имитация плат PCI-1713 на стенде делителей")))
      << "the library's whole name, nothing lost at the page edge\n"
      << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromUtf8("ИМИТАЦИЯ: прогон выполнен на имитации платы")));
  EXPECT_TRUE(text.contains(QString::fromUtf8("Петров·П.")));
  EXPECT_TRUE(text.contains(QString::fromStdString(verdict)))
      << "the verdict with the judgement beside it, whole";
  // Drawn whole, too: no red of the verdict at its box's left edge (210 mm from the right of the
  // sheet), where a verdict too wide for the box would be cut off.
  const QString picture = QString::fromStdString(Path("long"));
  sRun("pdftoppm", {"-r", "100", "-png", "-singlefile", QString::fromStdString(path), picture});
  const QImage page_image(picture + ".png");
  ASSERT_FALSE(page_image.isNull());
  const int edge = page_image.width() - static_cast<int>(std::lround(80.0 * 100 / 25.4)) - 1;
  int red_at_edge = 0;
  for (int x = edge - 1; x <= edge + 2; ++x)
    for (int y = 0; y < static_cast<int>(20.0 * 100 / 25.4); ++y) {
      const QColor pixel = page_image.pixelColor(x, y);
      red_at_edge += pixel.red() > 200 && pixel.green() < 120 && pixel.blue() < 120;
    }
  EXPECT_EQ(red_at_edge, 0) << "the verdict is cut at its box's left edge";
}

// A self-test that found more than the page holds: the findings that fit, in order, and a last
// line that counts the rest, so none goes unmentioned.
TEST_F(QtRecords, ReportPdfCountsTheSelfTestFindingsItHasNoRoomFor) {
  RunResult result = Result();
  result.SelfTestRan = true;
  constexpr int kFindings = 33;
  for (int k = 0; k < kFindings; ++k)
    result.SelfTest.push_back({"Находка " + std::to_string(k) + " из набора.", false});
  const std::string path = Path("findings.pdf");
  std::string error;
  ASSERT_TRUE(bPdf_Write(result, path, error)) << error;
  const std::string text = sRun("pdftotext", {QString::fromStdString(path), "-"}).toStdString();
  ASSERT_FALSE(text.empty());
  int listed = 0;
  while (text.find("Находка " + std::to_string(listed) + " из набора.") != std::string::npos) ++listed;
  for (int k = listed; k < kFindings; ++k)
    EXPECT_EQ(text.find("Находка " + std::to_string(k) + " из"), std::string::npos)
        << "listed out of order: " << k;
  ASSERT_LT(listed, kFindings) << "the page held every finding: the case shows nothing";
  EXPECT_GT(listed, 3);
  EXPECT_NE(text.find("… и ещё замечаний: " + std::to_string(kFindings - listed)), std::string::npos) << text;
}

// Every in-use entry of the file's cross-reference table names the offset where its object
// begins ("N 0 obj"); the first entry that does not, or an empty text.
std::string sXref_Fault(const QByteArray& pdf) {
  const qsizetype startxref = pdf.lastIndexOf("startxref");
  if (startxref < 0) return "no startxref";
  const qsizetype xref = pdf.mid(startxref + 9).trimmed().split('\n').value(0).trimmed().toLongLong();
  const QList<QByteArray> lines = pdf.mid(xref).split('\n');
  if (lines.size() < 3 || lines[0] != "xref") return "no xref table at " + std::to_string(xref);
  const QList<QByteArray> section = lines[1].split(' ');
  const int first = section.value(0).toInt(), count = section.value(1).toInt();
  if (count < 2) return "an empty xref table";
  for (int k = 0; k < count; ++k) {
    const QByteArray entry = lines.value(2 + k);
    if (entry.size() < 18 || entry[17] != 'n') continue;
    const qsizetype offset = entry.left(10).toLongLong();
    const QByteArray opening = QByteArray::number(first + k) + " 0 obj";
    if (pdf.mid(offset, opening.size()) != opening)
      return "object " + std::to_string(first + k) + " is not at its offset";
  }
  return "";
}

// The texts of the XMP metadata that pdfinfo -meta prints, by element or attribute name
// ("dc:creator" is the text of its one rdf:li); empty where the packet is not well formed.
std::map<QString, QString> XmpValues(const QString& meta) {
  const qsizetype begin = meta.indexOf("<?xpacket begin");
  const qsizetype end = meta.indexOf("<?xpacket end");
  std::map<QString, QString> values;
  if (begin < 0 || end < begin) return values;
  QXmlStreamReader xml(meta.mid(begin, meta.indexOf("?>", end) + 2 - begin));
  QString property;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      for (const QXmlStreamAttribute& attribute : xml.attributes())
        values[attribute.qualifiedName().toString()] = attribute.value().toString();
      const QString name = xml.qualifiedName().toString();
      if (name == "rdf:li")
        values[property] = xml.readElementText();
      else if (name != "rdf:Seq" && name != "rdf:Alt" && name != "rdf:Bag")
        property = name;
      if (name == "pdf:Keywords") values[name] = xml.readElementText();
    }
  }
  if (xml.hasError()) return {};
  return values;
}

// The file says what it is without being opened: title, author (the operator), subject (the
// serial) and keywords, alike in its information dictionary and its XMP metadata, which names it
// PDF/A-1b. Texts that need escaping in a PDF string or in XML come back exactly.
TEST_F(QtRecords, ReportPdfIsPdfA1bAndNamesItsOperatorSerialAndKeywords) {
  const struct {
    const char* Operator;
    const char* Serial;
  } cases[] = {
      {"Иванов И.И.", "SN (0042) \\ 7"},
      // "Ш" is U+0428, whose second byte in UTF-16 is "(", and "Ѝ" (U+040D) a carriage return.
      {"Шахов Ѝ.", "Ш)Ш(\\"},
      {"O'Brien & <Co> \"A\" 𝔸", "Ka <5> & 6"},
  };
  for (const auto& c : cases) {
    RunResult result = Result();
    result.Operator = c.Operator;
    result.Serial = c.Serial;
    const std::string path = Path("described.pdf");
    std::string error;
    ASSERT_TRUE(bPdf_Write(result, path, error)) << error;
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(sXref_Fault(file.readAll()), "") << c.Operator;

    QString complaints;
    const QString info = sRun_Quiet("pdfinfo", {QString::fromStdString(path)}, complaints);
    EXPECT_EQ(complaints.toStdString(), "") << c.Operator;
    const std::string keywords = "PCI-1713, протокол проверки, НЕ ГОДЕН";
    for (const std::string& line :
         {std::string("Title:           ") + REPORT_TITLE, std::string("Author:          ") + c.Operator,
          std::string("Subject:         ") + c.Serial, "Keywords:        " + keywords})
      EXPECT_TRUE(info.split('\n').contains(QString::fromStdString(line))) << line << "\n"
                                                                           << info.toStdString();

    const QString meta = sRun_Quiet("pdfinfo", {"-meta", QString::fromStdString(path)}, complaints);
    EXPECT_EQ(complaints.toStdString(), "") << c.Operator;
    std::map<QString, QString> xmp = XmpValues(meta);
    EXPECT_EQ(xmp["pdfaid:part"].toStdString(), "1") << meta.toStdString();
    EXPECT_EQ(xmp["pdfaid:conformance"].toStdString(), "B");
    EXPECT_EQ(xmp["dc:title"].toStdString(), REPORT_TITLE);
    EXPECT_EQ(xmp["dc:creator"].toStdString(), c.Operator) << meta.toStdString();
    EXPECT_EQ(xmp["dc:description"].toStdString(), c.Serial);
    EXPECT_EQ(xmp["pdf:Keywords"].toStdString(), keywords);
    EXPECT_EQ(xmp["xmp:CreatorTool"].toStdString(), "Kivmar_ADC");
    EXPECT_TRUE(QFile::remove(QString::fromStdString(path)));
  }
}

// A value longer than its line goes on to the next between two words, never inside one.
TEST_F(QtRecords, ReportPdfWrapsALongValueBetweenWords) {
  RunResult result = Result();
  result.Identity.Library = "Драйвер платы PCI-1713 на стенде делителей напряжения участка";
  const std::string path = Path("wrapped.pdf");
  std::string error;
  ASSERT_TRUE(bPdf_Write(result, path, error)) << error;
  const QString text = sRun("pdftotext", {"-layout", QString::fromStdString(path), "-"});
  ASSERT_FALSE(text.isEmpty());
  const QStringList words = text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
  EXPECT_FALSE(text.contains(QString::fromStdString(result.Identity.Library)))
      << "the value is long enough to wrap";
  for (const QString& word : QString::fromStdString(result.Identity.Library).split(' '))
    EXPECT_TRUE(words.contains(word)) << word.toStdString() << "\n" << text.toStdString();
}

// Tiny spreads beside normal ones, and a scale far too large for fixed decimals: each column of
// the table writes all its figures in one notation with one number of decimals.
TEST_F(QtRecords, ReportPdfWritesEachColumnInOneNotation) {
  for (int k = 0; k < CYCLE_CAPACITY; ++k) {
    MeasurementStore.OffsetSeries[3][k] = k % 2 == 0 ? 6.11544e-05f : 0.0f;
    MeasurementStore.InputSeries[5][k] = 3e-8f;
  }
  const std::string path = Path("columns.pdf");
  std::string error;
  ASSERT_TRUE(bPdf_Write(Result(), path, error)) << error;
  const QString text = sRun("pdftotext", {"-layout", QString::fromStdString(path), "-"});
  ASSERT_FALSE(text.isEmpty());
  // The table's rows: the channel, Uрасч., the range, then four figures.
  const QRegularExpression row("^\\s*(\\d+)\\s+(\\S+)\\s+\\S+В\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s+(\\S+)\\s");
  const QRegularExpression fixed("^-?\\d+\\.(\\d+)$"), scientific("^-?\\d\\.(\\d+)e[-+]\\d+$");
  const auto notation = [&](const QString& figure) {
    if (const QRegularExpressionMatch m = fixed.match(figure); m.hasMatch())
      return "fixed, decimals " + std::to_string(m.capturedLength(1));
    if (const QRegularExpressionMatch m = scientific.match(figure); m.hasMatch())
      return "scientific, decimals " + std::to_string(m.capturedLength(1));
    return "other: " + figure.toStdString();
  };
  std::map<int, std::map<int, QString>> figures;  // by column, by channel
  for (const QString& line : text.split('\n')) {
    const QRegularExpressionMatch m = row.match(line);
    if (m.hasMatch())
      for (int column = 2; column <= 6; ++column) figures[column][m.captured(1).toInt()] = m.captured(column);
  }
  for (const auto& [column, channels] : figures) {
    ASSERT_EQ(channels.size(), static_cast<size_t>(CHANNEL_COUNT)) << column;
    for (const auto& [channel, figure] : channels)
      EXPECT_EQ(notation(figure), notation(channels.at(0)))
          << "column " << column << ", channel " << channel << ": " << figure.toStdString() << " beside "
          << channels.at(0).toStdString();
  }
  EXPECT_EQ(figures[4][3], "0.0000612") << "Uразбр. макс. of a few microvolts, to a tenth of one";
  EXPECT_EQ(figures[4][12], "0.0999999");
  EXPECT_EQ(figures[4][0], "0.0000000");
  EXPECT_EQ(figures[3][4], "0.750000");
  EXPECT_EQ(notation(figures[6][5]), "scientific, decimals 5") << figures[6][5].toStdString();
  EXPECT_EQ(figures[2][1], "0.300000");
}

// A file not laid out as QPdfWriter writes it is refused and left as it was; so is one already
// described, which never gets a second author.
TEST_F(QtRecords, PdfDescriptionRefusesAFileItCannotReadAndLeavesItAsItWas) {
  std::string written, error;
  ASSERT_TRUE(bReport_Pdf_Draw(Report_Layout(Result()), written, error)) << error;
  std::string no_xref = written;
  no_xref.replace(no_xref.rfind("xref\n0 "), 4, "xreF");
  std::string no_metadata = written;
  no_metadata.replace(no_metadata.find("/Metadata "), 10, "/Metadate ");
  const std::string cases[] = {"",      "no PDF at all", written.substr(0, written.size() / 2),
                               no_xref, no_metadata,     written};
  for (const std::string& original : cases) {
    std::string pdf = original;
    error.clear();
    EXPECT_FALSE(bPdf_Describe(pdf, {"Иванов", "SN-1", "k"}, error)) << original.size();
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(pdf, original);
  }
}

TEST_F(QtRecords, PlotOfAChannelWhollyOutsideItsBandMarksEverySlice) {
  for (int k = 0; k < CYCLE_CAPACITY; ++k) MeasurementStore.InputSeries[3][k] = 2.5f + 0.001f * (k % 7);
  Views->ShowPlot(Channel_Plot(Result(), 3));
  ASSERT_EQ(Views->PlotWindows().size(), 1u);
  auto* window = static_cast<TQtPlotWindow*>(Views->PlotWindows()[0]);
  auto* marks = Series<QScatterSeries>(window->Chart(), QString::fromUtf8("Вне допуска"));
  ASSERT_NE(marks, nullptr);
  // 32000 cycles in slices of 32: one mark above the band for each.
  EXPECT_EQ(marks->count(), TQtPlotWindow::kMarkSlices);
  // Of each slice, its highest value: 2.506 in every slice of 32 cycles.
  EXPECT_DOUBLE_EQ(marks->at(0).y(), static_cast<double>(2.5f + 0.001f * 6));
}

TEST_F(QtRecords, ReportPdfRefusedLeavesNoFile) {
  const std::string path = Path("missing/report.pdf");
  std::string error;
  EXPECT_FALSE(bPdf_Write(Result(), path, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

}  // namespace
