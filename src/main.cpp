#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <cstdio>
#include <string_view>
#include <vector>

#include "core/app/command_line.h"
#include "ui/app/vantorel_app.h"
#include "core/platform/console.h"
#include "core/platform/executable_dir.h"
#include "core/platform/timer_resolution.h"

namespace {

// Font files beside the program, when present, join the installed fonts.
void RegisterBundledFonts() {
  const QDir folder(QString::fromStdString(vantorel::platform::ExecutableDir().string()));
  for (const char* file : {"TRENDS.ttf", "arial.ttf", "simhei.ttf"}) {
    const QString path = folder.filePath(QString::fromLatin1(file));
    if (QFile::exists(path)) QFontDatabase::addApplicationFont(path);
  }
}

// On Windows, where a face the skins or the system name is missing (under Wine, a stripped
// system), the nearest one of the same kind, never a serif face or boxes: Arial's metric twin,
// then common sans faces; for Chinese, the CJK sans faces of each system.
void SubstituteMissingFaces() {
  const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                         QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")};
  for (const char* family : {"Arial", "Segoe UI", "MS Shell Dlg 2", "MS Shell Dlg"}) {
    QFont::insertSubstitutions(QString::fromLatin1(family), sans);
  }
  const QStringList chinese{
      QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("Microsoft YaHei"),
      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")};
  for (qsizetype i = 0; i < 3; ++i) {  // the Windows faces, each with the others after it
    QStringList others = chinese;
    others.removeAt(i);
    QFont::insertSubstitutions(chinese[i], others);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before the toolkit starts: no display is needed and no settings file is read.
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const std::string_view program = argc > 0 ? std::string_view(argv[0]) : "vantorel";
  const vantorel::CommandLine line = vantorel::ParseCommandLine(arguments);
  if (line.action != vantorel::CommandLineAction::kRun) vantorel::platform::UseParentConsole();
  switch (line.action) {
    case vantorel::CommandLineAction::kVersion:
      std::fputs(vantorel::VersionText().c_str(), stdout);
      return 0;
    case vantorel::CommandLineAction::kHelp:
      std::fputs(vantorel::HelpText(program).c_str(), stdout);
      return 0;
    case vantorel::CommandLineAction::kUsageError:
      std::fprintf(stderr, "%.*s: %s\nTry '%.*s --help' for more information.\n",
                   static_cast<int>(program.size()), program.data(), line.message.c_str(),
                   static_cast<int>(program.size()), program.data());
      return vantorel::kUsageErrorStatus;
    case vantorel::CommandLineAction::kRun:
      break;
  }
  // Sleeps and timed waits as fine as 1 ms for the program's whole run (Windows rounds them to
  // its 15.6 ms tick otherwise): the clocks' ticks and the signal's steps fall on time.
  const vantorel::platform::FineTimerResolution fine;
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vantorel"));
  // The desktops match a window to its launcher by this: Wayland's application id is the
  // launcher's name; X11's window class is the application's name above, which the launcher
  // names as its StartupWMClass. Without it the shells show a generic icon and "vantorel".
  QGuiApplication::setDesktopFileName(QStringLiteral("org.vantorel.Vantorel"));
  RegisterBundledFonts();
  // Fontconfig has these rules of its own, and the list in front of them costs each paint
  // of the clock enough to make the light signal's steps late (seen on X11).
  if (QGuiApplication::platformName() == QLatin1String("windows")) SubstituteMissingFaces();
  vantorel::VantorelApp vantorel;
  vantorel.Run();
  return 0;
}
