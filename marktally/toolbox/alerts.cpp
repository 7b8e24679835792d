// Standard alerts laid out from their texts and run through the dialog layer.
#include "marktally/toolbox/alerts.h"

#include <algorithm>
#include <cstring>

#include "marktally/common/str.h"
#include "marktally/toolbox/desktop.h"
#include "marktally/toolbox/internal.h"

namespace {

const unsigned char kOKText[] = "\x02OK";
const unsigned char kCancelText[] =
    "\x06"
    "Cancel";
const unsigned char kOtherText[] =
    "\x0A"
    "Don't Save";

// A function-local static, empty until SetAlertResponder installs one.
AlertResponder& Responder() {
  static AlertResponder responder;
  return responder;
}

constexpr int kAlertWidth = 440;
constexpr int kTextLeft = 72;
constexpr int kMargin = 20;
constexpr int kButtonHeight = 20;
constexpr int kIconSize = 32;
// Item numbers: 1 to 3 are the default, cancel and other buttons, 4 the icon, 5 the message and 6
// the explanation.
constexpr int16_t kMessageItem = 5;

// The default-text pointers are matched by address first, so they yield their plain text. A null
// pointer gives an empty string, which hides that button.
std::string Text(ConstStringPtr s) {
  if (s == kAlertDefaultOKText) return "OK";
  if (s == kAlertDefaultCancelText) return "Cancel";
  if (s == kAlertDefaultOtherText) return "Don't Save";
  return s ? ToStdString(s) : std::string();
}

void Fill(const QRegion& region, const RGBColor& color) {
  // Paints in the given color, then puts the foreground back to black.
  Region r{region};
  RGBForeColor(&color);
  PaintRgn(&r);
  ForeColor(blackColor);
}

// The icon of the alert's kind, drawn in its 32-pixel square.
void DrawIcon(DialogRef dialog, DialogItemIndex item) {
  ControlRef c = nullptr;
  GetDialogItemAsControl(dialog, item, &c);
  Rect box;
  GetControlBounds(c, &box);
  const int x = box.left, y = box.top;
  // StandardAlert stores the alert type in the control's reference; any other type draws nothing.
  const auto type = static_cast<AlertType>(GetControlReference(c));
  QRegion shape, mark;
  RGBColor color{0, 0, 0}, ink{0xFFFF, 0xFFFF, 0xFFFF};
  if (type == kAlertStopAlert) {
    for (int row = 0; row < kIconSize; ++row) {
      // Stop icon: an octagon built row by row with 9-pixel corner cuts. Row 0 is inset 9, row 4
      // is inset 5, and the middle rows span the full 32.
      const int in = std::max({0, 9 - row, 9 - (kIconSize - 1 - row)});
      shape += QRect(x + in, y + row, kIconSize - 2 * in, 1);
    }
    color = RGBColor{0xC800, 0x1800, 0x2000};
    mark = QRegion(x + 7, y + 13, 18, 6);
  } else if (type == kAlertCautionAlert) {
    for (int row = 0; row < 30; ++row) {
      // Caution icon: a triangle from 2 pixels wide at the top to 32 at row 29 (half = 1 +
      // 29*15/29 = 16), painted black. A narrower one inside it, 2 pixels less on each side, is
      // then painted in color to leave the border.
      const int half = 1 + row * 15 / 29;
      shape += QRect(x + 16 - half, y + 1 + row, 2 * half, 1);
    }
    Fill(shape, RGBColor{0, 0, 0});
    shape = QRegion();
    for (int row = 2; row < 29; ++row) {
      const int half = row * 15 / 29 - 1;
      if (half > 0) shape += QRect(x + 16 - half, y + 1 + row, 2 * half, 1);
    }
    color = RGBColor{0xF800, 0xC800, 0x1000};
    ink = RGBColor{0, 0, 0};
    mark = QRegion(x + 15, y + 10, 3, 11) + QRegion(x + 15, y + 23, 3, 3);
  } else if (type == kAlertNoteAlert) {
    for (int row = 0; row < kIconSize; ++row) {
      const double dy = 15.5 - row;
      // Note icon: a circle of radius 16 centred at 15.5; row 0 has dy 15.5, so sqrt(15.75) rounds
      // to a half width of 4.
      const int half = static_cast<int>(std::lround(std::sqrt(256.0 - dy * dy)));
      shape += QRect(x + 16 - half, y + row, 2 * half, 1);
    }
    color = RGBColor{0x2E00, 0x6000, 0xC800};
    mark = QRegion(x + 14, y + 6, 4, 4) + QRegion(x + 14, y + 12, 4, 14);
  } else {
    return;
  }
  Fill(shape, color);
  Fill(mark, ink);
}

UserItemUPP IconProc() {
  // Created once and reused for every alert.
  static UserItemUPP proc = NewUserItemUPP(DrawIcon);
  return proc;
}

// The height that text takes wrapped to width in the given face.
int TextHeight(const std::string& text, int width, Style face) {
  // Returns 16 with no current port. Otherwise it measures in the 12-point system font and
  // multiplies the line height by one less than the count WrapLines returns.
  GrafPort* port = CurrentPort();
  if (!port) return 16;
  PortState state(port);
  TextFont(systemFont);
  TextSize(12);
  TextFace(face);
  FontInfo info;
  GetFontInfo(&info);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::vector<int> lines = WrapLines(bytes, static_cast<int>(text.size()), width);
  return static_cast<int>(lines.size() - 1) * (info.ascent + info.descent + info.leading);
}

// A scratch port for measuring before the alert's window exists.
class MeasurePort {
 public:
  MeasurePort() {
    const Rect r{0, 0, 8, 8};
    // An 8 by 8 offscreen world, current until destruction.
    NewGWorld(&world_, 32, &r, nullptr, nullptr, 0);
    GetPort(&saved_);
    SetPort(world_);
  }
  ~MeasurePort() {
    SetPort(saved_);
    DisposeGWorld(world_);
  }
  MeasurePort(const MeasurePort&) = delete;
  MeasurePort& operator=(const MeasurePort&) = delete;

 private:
  GWorldPtr world_ = nullptr;
  GrafPtr saved_ = nullptr;
};

int ButtonWidth(const std::string& title) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
  PortState state(CurrentPort());
  TextFont(systemFont);
  TextSize(12);
  // Text width plus 28 of padding, never narrower than 72.
  return std::max(72, TextWidth(bytes, static_cast<int>(title.size())) + 28);
}

}  // namespace

const ConstStringPtr kAlertDefaultOKText = kOKText;
const ConstStringPtr kAlertDefaultCancelText = kCancelText;
const ConstStringPtr kAlertDefaultOtherText = kOtherText;

void SetAlertResponder(AlertResponder responder) { Responder() = std::move(responder); }

// Only the OK button, which is also the default, at the default position.
OSStatus GetStandardAlertDefaultParams(AlertStdAlertParamRec* param, uint32_t) {
  *param = AlertStdAlertParamRec{false,
                                 false,
                                 nullptr,
                                 kAlertDefaultOKText,
                                 nullptr,
                                 nullptr,
                                 kAlertStdAlertOKButton,
                                 0,
                                 kWindowDefaultPosition};
  return noErr;
}

OSErr StandardAlert(AlertType type, ConstStringPtr error, ConstStringPtr explanation,
                    const AlertStdAlertParamRec* param, DialogItemIndex* outItemHit) {
  AlertStdAlertParamRec p;
  if (param)
    p = *param;
  else
    GetStandardAlertDefaultParams(&p, 0);
  std::vector<std::string> buttons{Text(p.defaultText), Text(p.cancelText), Text(p.otherText)};
  // An alert with no button text at all still gets an OK.
  if (buttons[0].empty() && buttons[1].empty() && buttons[2].empty()) buttons[0] = "OK";
  AlertShown shown{type, Text(error), Text(explanation), buttons, p.defaultButton, p.cancelButton};
  // A positive answer from a responder skips the dialog; 0 or less falls through to the real
  // alert.
  if (Responder()) {
    const DialogItemIndex answer = Responder()(shown);
    if (answer > 0) {
      *outItemHit = answer;
      return noErr;
    }
  }

  DialogTemplate t;
  t.windowClass = p.movable ? kMovableAlertWindowClass : kAlertWindowClass;
  // The text column is 440 - 72 - 20 = 348 wide.
  const int textWidth = kAlertWidth - kTextLeft - kMargin;
  int messageHeight, explanationHeight;
  int widths[3];
  {
    MeasurePort measure;
    messageHeight = TextHeight(shown.message, textWidth, bold);
    explanationHeight =
        shown.explanation.empty() ? 0 : TextHeight(shown.explanation, textWidth, normal);
    for (int k = 0; k < 3; ++k) widths[k] = buttons[k].empty() ? 0 : ButtonWidth(buttons[k]);
  }
  const int textBottom =
      kMargin - 2 + messageHeight + (explanationHeight ? 8 + explanationHeight : 0);
  // Buttons go 20 below the text or the icon, whichever ends lower. A 16-pixel message with no
  // explanation gives textBottom 34 and icon bottom 52, so buttonTop is 72 and height 112.
  const int buttonTop = std::max(textBottom, kMargin + kIconSize) + 20;
  const int height = buttonTop + kButtonHeight + kMargin;
  // Default rightmost, cancel to its left, the other button at the left of the text.
  int right = kAlertWidth - kMargin - 4;
  Rect buttonRects[3];
  const int order[2] = {0, 1};
  // Default first at the right edge, then cancel; right moves left only past a present button, so
  // with no default text cancel takes the rightmost place.
  for (int k : order) {
    const int w = std::max(widths[k], 72);
    buttonRects[k] =
        Rect{static_cast<int16_t>(buttonTop), static_cast<int16_t>(right - w),
             static_cast<int16_t>(buttonTop + kButtonHeight), static_cast<int16_t>(right)};
    if (widths[k]) right -= w + 14;
  }
  buttonRects[2] = Rect{static_cast<int16_t>(buttonTop), static_cast<int16_t>(kTextLeft),
                        static_cast<int16_t>(buttonTop + kButtonHeight),
                        static_cast<int16_t>(kTextLeft + std::max(widths[2], 72))};
  Rect screen;
  GetMainScreenBounds(&screen);
  int16_t bar = 0;
  GetThemeMenuBarHeight(&bar);
  const int left = screen.left + (screen.right - screen.left - kAlertWidth) / 2;
  // Centred horizontally and placed a third of the way down the space below the menu bar.
  const int top = screen.top + bar + (screen.bottom - screen.top - bar - height) / 3;
  t.bounds = Rect{static_cast<int16_t>(top), static_cast<int16_t>(left),
                  static_cast<int16_t>(top + height), static_cast<int16_t>(left + kAlertWidth)};
  // All three buttons are created so item numbers stay fixed; empty ones are hidden once the
  // dialog exists.
  for (int k = 0; k < 3; ++k)
    t.items.push_back(
        ButtonItem(static_cast<DialogItemIndex>(k + 1), buttonRects[k], buttons[k].c_str()));
  t.items.push_back(UserItem(4, Rect{kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize}));
  t.items.push_back(StaticTextItem(
      kMessageItem,
      Rect{kMargin - 2, kTextLeft, static_cast<int16_t>(kMargin - 2 + messageHeight),
           kAlertWidth - kMargin},
      shown.message.c_str(), bold));
  // Placed 8 below the message even when the explanation is empty, in which case its height is 0.
  const int explanationTop = kMargin - 2 + messageHeight + 8;
  t.items.push_back(StaticTextItem(
      6,
      Rect{static_cast<int16_t>(explanationTop), kTextLeft,
           static_cast<int16_t>(explanationTop + explanationHeight), kAlertWidth - kMargin},
      shown.explanation.c_str()));

  GrafPtr saved;
  GetPort(&saved);
  DialogRef d = NewDialogFromTemplate(t);
  if (!d) return memFullErr;
  for (int k = 0; k < 3; ++k) {
    if (buttons[k].empty()) HideDialogItem(d, static_cast<DialogItemIndex>(k + 1));
  }
  ControlRef icon = nullptr;
  GetDialogItemAsControl(d, 4, &icon);
  // Item 4 keeps its bounds but gets IconProc as its drawing procedure, and the type stored here
  // tells DrawIcon which icon to paint.
  SetControlReference(icon, type);
  Rect iconBox;
  GetControlBounds(icon, &iconBox);
  SetDialogItem(d, 4, kUserDialogItem, IconProc(), &iconBox);
  // True only for items 1 to 3 whose buttons are shown.
  auto exists = [&](DialogItemIndex item) {
    return item >= 1 && item <= 3 && !buttons[static_cast<size_t>(item - 1)].empty();
  };
  // A default or cancel item is set only when its button is shown; otherwise 0.
  SetDialogDefaultItem(d, exists(p.defaultButton) ? p.defaultButton : 0);
  SetDialogCancelItem(d, exists(p.cancelButton) ? p.cancelButton : 0);
  ShowWindow(GetDialogWindow(d));
  SelectWindow(GetDialogWindow(d));
  DialogItemIndex item = 0;
  // Repeats until the hit is a shown button.
  do {
    ModalDialog(p.filterProc, &item);
    // Only a stuck headless loop answers 0: take the default, else the first button.
    for (DialogItemIndex k = 1; item == 0 && k <= 3; ++k) {
      if (exists(k)) item = exists(p.defaultButton) ? p.defaultButton : k;
    }
  } while (!exists(item));
  DisposeDialog(d);
  // The caller's port is restored after the dialog is gone.
  SetPort(saved);
  *outItemHit = item;
  return noErr;
}

void Alert(AlertKind kind, const std::string& title, const std::string& text) {
  InitCursor();
  ShowModelAlert(kind, kAlertOK, PStr(title), PStr(text));
}

bool AskYes(AlertKind kind, const std::string& title, const std::string& text) {
  InitCursor();
  // True only when the answer is item 1.
  return ShowModelAlert(kind, kAlertYesNo, PStr(title), PStr(text)) == 1;
}
