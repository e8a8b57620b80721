/*
 * Checks that MessageBoxA hands its texts and flags to the installed handler and returns the
 * handler's answer, or prints to stderr when there is none.
 */
#include "platform/os/message_box_a.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageBoxATest, InstalledHandlerShowsTheBoxAndGivesItsAnswer) {
  std::string seen_text, seen_caption;
  unsigned seen_flags = 0;
  SetMessageBoxHandler([&](const std::string& text, const std::string& caption, unsigned flags) {
    seen_text = text;
    seen_caption = caption;
    seen_flags = flags;
    return 7;
  });
  const int answer = MessageBoxA(nullptr, "Плата не найдена", "Ошибка!", 0x34);
  // The handler captures locals by reference and is process-wide, so it must go before this test
  // returns.
  SetMessageBoxHandler({});
  EXPECT_EQ(answer, 7);
  EXPECT_EQ(seen_text, "Плата не найдена");
  EXPECT_EQ(seen_caption, "Ошибка!");
  EXPECT_EQ(seen_flags, 0x34u);
}

TEST(MessageBoxATest, WithoutHandlerPrintsCaptionAndTextAndAnswersOk) {
  SetMessageBoxHandler({});
  ::testing::internal::CaptureStderr();
  const int answer = MessageBoxA(nullptr, "Текст сообщения", "Ошибка!", 0x10);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // 1 is the Windows value IDOK.
  EXPECT_EQ(answer, 1);
  EXPECT_NE(err.find("Ошибка!"), std::string::npos);
  EXPECT_NE(err.find("Текст сообщения"), std::string::npos);
}

TEST(MessageBoxATest, MissingTextsArriveEmpty) {
  // Starting from "x" shows that the handler really ran and that null pointers reached it as empty
  // strings.
  std::string seen_text = "x", seen_caption = "x";
  SetMessageBoxHandler([&](const std::string& text, const std::string& caption, unsigned) {
    seen_text = text;
    seen_caption = caption;
    return 1;
  });
  MessageBoxA(nullptr, nullptr, nullptr, 0);
  SetMessageBoxHandler({});
  EXPECT_EQ(seen_text, "");
  EXPECT_EQ(seen_caption, "");
}

}  // namespace
