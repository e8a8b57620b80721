// The operator's texts of the comedi board's error numbers: Russian, the error's name kept, and
// whole through the error-text operation's 80-byte buffer for the longest device file.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "comedi_fixture.h"
#include "platform/driver/comedi/comedi_errors.h"
#include "platform/driver/comedi/comedi_hardware.h"

namespace {

struct ErrorCase {
  int Number;
  int32_t Status;          // what the open call gives
  const char* Text;        // for /dev/comedi15
  const char* TextNoFile;  // for a status asked about before any failure
};

const ErrorCase CASES[] = {
    {EACCES, EACCES, "Нет доступа к /dev/comedi15 (EACCES): нужна группа iocard",
     "Нет доступа к плате (EACCES): нужна группа iocard"},
    {EPERM, EPERM, "Нет прав на /dev/comedi15 (EPERM): нужна группа iocard",
     "Нет прав на плату (EPERM): нужна группа iocard"},
    {ENOENT, 4122, "Нет файла /dev/comedi15 (ENOENT): плата извлечена?", nullptr},
    {ENODEV, 4122, "Плата /dev/comedi15 не отвечает (ENODEV): извлечена?",
     "Плата не отвечает (ENODEV): извлечена?"},
    {EBUSY, EBUSY, "Плата /dev/comedi15 занята другой программой (EBUSY)",
     "Плата занята другой программой (EBUSY)"},
    {EIO, EIO, "Ошибка ввода-вывода платы /dev/comedi15 (EIO)", "Ошибка ввода-вывода платы (EIO)"},
    {EINVAL, EINVAL, "Плата /dev/comedi15 отвергла запрос (EINVAL)", "Плата отвергла запрос (EINVAL)"},
    {ETIMEDOUT, ETIMEDOUT, "Плата /dev/comedi15 не ответила вовремя (ETIMEDOUT)",
     "Плата не ответила вовремя (ETIMEDOUT)"},
    {EMFILE, EMFILE, "Ошибка платы /dev/comedi15 (EMFILE, 24)", "Ошибка платы (EMFILE, 24)"},
    {4000, 4000, "Ошибка платы /dev/comedi15: код 4000", "Ошибка платы: код 4000"},
};

// Each error of an open of the last device file arrives whole through the 80-byte buffer, with
// the status the system knows (a missing board's for ENOENT and ENODEV).
TEST_F(ComediBoardTest, EveryErrorNumberOfAnOpenIsToldWholeInRussianWithItsName) {
  for (const ErrorCase& c : CASES) {
    SCOPED_TRACE(c.Text);
    EXPECT_LE(std::string(c.Text).size(), 79u) << "fits the buffer with its terminator";
    fake = FakeComedi{};
    fake.Devices[15] = FakeComediDevice{};
    fake.Devices[15]->OpenError = c.Number;
    Make();
    EXPECT_EQ(Open(15), c.Status);
    EXPECT_EQ(Text(c.Status), c.Text);
    board.reset();
  }
}

TEST(ComediErrorTextTest, WithoutADeviceFileTheTextStillReads) {
  for (const ErrorCase& c : CASES) {
    if (c.TextNoFile == nullptr) continue;
    EXPECT_EQ(ComediErrorText(c.Number, ""), c.TextNoFile);
  }
}

// A status asked about before any failure gave it a text still gets the text of its number;
// the missing board's status is told as ENODEV.
TEST_F(ComediBoardTest, StatusWithoutAFailureYetIsToldByItsErrorNumber) {
  Make();
  EXPECT_EQ(Text(EBUSY), "Плата занята другой программой (EBUSY)");
  EXPECT_EQ(Text(4122), "Плата не отвечает (ENODEV): извлечена?");
}

}  // namespace
