// The window on the comedi board over the real libcomedi and the stand-in of the kernel: what
// the technician sees when a board is pulled out mid-run, and when the device file refuses him.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "comedi_kernel_fixture.h"
#include "platform/driver/comedi/comedi_board.h"
#include "store/measurement_store.h"
#include "support/app_fixture.h"

namespace {

class WindowOnComediTest : public AppFixture {
 public:
  WindowOnComediTest() { CreateFormInSetUp = false; }
  void SetUp() override {
    RequireComediKernelStandIn();
    AppFixture::SetUp();
    Board = nullptr;  // the simulated board goes now
  }
  void TearDown() override {
    AppFixture::TearDown();
    SetDriverBackend(nullptr);
    unsetenv("COMEDI_KERNEL");
  }
  void StartOnComedi() {
    SetDriverBackend(std::make_unique<ComediBoard>());
    CreateMainForm();
    RunStage2();
  }
};

const char* const READ_FAILED =
    "Драйвер: ошибка функции DRV_MAIVoltageIn при считывании напряжения с платы №0 (pci1713 (/dev/comedi0)). "
    "Плата /dev/comedi0 не отвечает (ENODEV): извлечена?. ";
const char* const OPEN_FAILED =
    "Драйвер: ошибка функции DRV_DeviceOpen при открытии платы №0Плата отсутствует в разъеме, или "
    "неисправна, или "
    "не установлены драйверы в системе.  (pci1713 (/dev/comedi0)). Нет файла /dev/comedi0 (ENOENT): плата "
    "извлечена?. ";

// Pulled out during the sixth cycle (two scans a cycle): one message, the run ends with five
// cycles stored; the next run's open finds no device file and says the board is missing.
TEST_F(WindowOnComediTest, BoardPulledOutMidRunIsOneMessageAndThenMissing) {
  ComediKernelRig().Boards("0").RemoveAfterScans(0, 10).Apply();
  StartOnComedi();
  ASSERT_TRUE(Backend->Boxes.empty()) << Backend->Boxes[0].Text;
  Form->Button_Settings_Start_Stop->Click();
  ASSERT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_EQ(Backend->Boxes[0].Caption, "Ошибка!");
  EXPECT_EQ(Backend->Boxes[0].Text, READ_FAILED);
  EXPECT_EQ(MeasurementStore.ReadIndex, 4);
  EXPECT_FALSE(MeasurementStore.RunActive);
  EXPECT_EQ(Form->Button_Settings_Start_Stop->Caption(), "ПУСК");

  Backend->Boxes.clear();
  Form->Button_Settings_Start_Stop->Click();
  ASSERT_GE(Backend->Boxes.size(), 1u);
  EXPECT_EQ(Backend->Boxes[0].Text, OPEN_FAILED);
}

TEST_F(WindowOnComediTest, RefusedDeviceFileIsToldAtDiscoveryWithWhatToDo) {
  ComediKernelRig().Refused("0").Apply();
  StartOnComedi();
  ASSERT_EQ(Backend->Boxes.size(), 1u);
  EXPECT_EQ(
      Backend->Boxes[0].Text,
      "Драйвер: ошибка функции DRV_DeviceGetList при поиске записей Advantech. . Нет доступа к /dev/comedi0 "
      "(EACCES): нужна группа iocard.  Программа завершает работу.");
  EXPECT_TRUE(Application->Terminated());
}

}  // namespace
