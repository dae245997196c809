// The monkey's kinds of input and how often each comes. Every action is a few steps a person
// could take, and says what it did with the coordinates and labels needed to take them again.

#include <algorithm>
#include <string>
#include <vector>

#include "tools/monkey/Monkey.h"

namespace monkey {
namespace {

// The virtual desktop's screen.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

std::string At(int x, int y) {
  return std::to_string(x) + "," + std::to_string(y);
}

// A point of the box, kept a few pixels inside its edges.
std::pair<int, int> Inside(Hands& hands, const Box& box) {
  return {box.x + hands.Uniform(4, std::max(4, box.width - 5)),
          box.y + hands.Uniform(4, std::max(4, box.height - 5))};
}

// Words and numbers a person types into fields and text: letters, digits, signs and points.
std::string Word(Hands& hands) {
  static const std::vector<std::string> words{
      "0", "1",    "2.5",   "-3",  "100",   "0.001", "1e9",  "-0", "12345678901234567890",
      "x", "mass", "Hello", "abc", "1.2.3", "--",    "9e-9", "7",  "tan"};
  return hands.Pick(words);
}

std::string MenuItem(Hands& hands) {
  const MenuPath& path = hands.Pick(hands.Items());
  const std::string said = hands.Choose(path);
  if (path == MenuPath{"World", "Player Mode"}) hands.SetPlayerMode(true);
  if (path == MenuPath{"World", "Leave Player Mode"}) hands.SetPlayerMode(false);
  return said;
}

// The rows the program fills as it runs: the selection's menus, documents, scripts, files.
std::string MenuRow(Hands& hands) {
  static const std::vector<std::string> editing{"Input", "Meter", "Window", "Script", "File"};
  static const std::vector<std::string> player{"Window", "Script", "File"};
  return hands.ChooseRow(hands.Pick(hands.PlayerMode() ? player : editing));
}

std::string ViewClick(Hands& hands) {
  const auto [x, y] = Inside(hands, hands.Workspace());
  if (hands.Chance(0.2)) {
    hands.Me().Click(x, y, 3);
    return "right-click " + At(x, y);
  }
  hands.Me().Click(x, y);
  return "click " + At(x, y);
}

std::string ViewDoubleClick(Hands& hands) {
  const auto [x, y] = Inside(hands, hands.Workspace());
  hands.Me().DoubleClick(x, y);
  return "double-click " + At(x, y);
}

std::string ViewShiftClick(Hands& hands) {
  const auto [x, y] = Inside(hands, hands.Workspace());
  hands.Me().ShiftClick(x, y);
  return "shift-click " + At(x, y);
}

std::string ViewDrag(Hands& hands) {
  const Box view = hands.Workspace();
  const auto [x, y] = Inside(hands, view);
  const int toX = std::clamp(x + hands.Uniform(-200, 200), view.x, view.Right() - 1);
  const int toY = std::clamp(y + hands.Uniform(-150, 150), view.y, view.Bottom() - 1);
  const int moves = hands.Uniform(1, 8);
  hands.Drag(x, y, toX, toY, moves);
  return "drag " + At(x, y) + " to " + At(toX, toY) + " in " + std::to_string(moves) + " moves";
}

// The tool palettes and bars left of and above the document windows.
std::string FurnitureClick(Hands& hands) {
  const Box frame = hands.Frame();
  const Box left{frame.x + 2, frame.y + 60, 54, std::max(1, frame.height - 90)};
  const Box top{frame.x + 2, frame.y + 40, std::max(1, frame.width - 4), 40};
  const auto [x, y] = Inside(hands, hands.Chance(0.7) ? left : top);
  hands.Me().Click(x, y);
  return "click " + At(x, y) + " on the palettes or bars";
}

std::string Chord(Hands& hands) {
  // Run, stop, reset, new, close, undo, select all, copy, paste, cut, duplicate, save, open,
  // print.
  static const std::vector<std::string> keys{"r", "period", "t", "n", "w", "z", "z", "a",
                                             "c", "v",      "x", "d", "s", "o", "p"};
  const std::string& key = hands.Pick(keys);
  hands.Me().Control(key);
  return "Ctrl+" + key;
}

std::string PlainKey(Hands& hands) {
  static const std::vector<std::string> keys{"Escape", "Return", "Tab",   "Delete", "BackSpace",
                                             "Left",   "Right",  "Up",    "Down",   "space",
                                             "Home",   "End",    "Prior", "Next"};
  const std::string& key = hands.Pick(keys);
  hands.Me().Key(key);
  return "key " + key;
}

std::string TypeText(Hands& hands) {
  const std::string word = Word(hands);
  hands.Type(word);
  if (!hands.Chance(0.4)) return "type \"" + word + "\"";
  hands.Me().Key("Return");
  return "type \"" + word + "\" and Return";
}

std::string OpenSample(Hands& hands) {
  const std::string sample = hands.Pick(Samples());
  const std::string said = hands.Choose({"File", "Open..."});
  const bool asked =
      hands.Me().WaitUntil([&] { return hands.Me().FocusedTitle() == "Open a world"; }, 5000);
  if (!asked) return said + " (no file dialog came)";
  // Over the name the dialog proposes.
  hands.Me().Key("End");
  hands.Me().Key("Home", {"Shift_L"});
  hands.Type(hands.Home().Sample(sample));
  hands.Me().Key("Return");
  return said + ", the private samples/" + sample + " typed over the name, Return";
}

// Scripts another program sends: most act on the document a dialog or a window may be showing.
std::string SendScript(Hands& hands) {
  static const std::vector<std::string> scripts{
      "YB.ActiveDocument.Close", "On Error Resume Next : YB.ActiveDocument.Close",
      "Set d = YB.ActiveDocument : d.Delete d.Bodies(1)",
      "Set d = YB.ActiveDocument : d.Delete d.Constraints(1)",
      "Set d = YB.ActiveDocument : d.Delete d.Points(1)",
      "Set d = YB.ActiveDocument : d.Delete d.Inputs(1)",
      "Set d = YB.ActiveDocument : d.Delete d.Outputs(1)",
      "Set d = YB.ActiveDocument : d.Select d.Bodies(1)",
      "YB.ActiveDocument.ShowDocumentWindow = False", "YB.ActiveDocument.ShowDocumentWindow = True",
      // A run without a frame count goes on to the world's stop frame, holding the script
      // service and the program's input till then: minutes, in a sanitizer build.
      "YB.ActiveDocument.Run 20", "YB.ActiveDocument.Reset", "YB.ActiveDocument.NewBody \"circle\"",
      "YB.ActiveDocument.NewBody \"rectangle\"", "YB.ActiveDocument.SelectAll",
      "Set d = YB.ActiveDocument : d.SelectAll : d.Cut", "YB.ActiveDocument.Paste",
      "Set b = YB.ActiveDocument.Bodies(1) : b.PX.Value = b.PX.Value + 0.01",
      "YB.ActiveDocument.ZoomExtents", "YB.ActiveDocument.PlayerMode = True",
      "YB.ActiveDocument.PlayerMode = False", "YB.ShowPropertiesWindow = True", "YB.New",
      // Members that make, join, split or clear: the gate judges them as it judges commands.
      "YB.ActiveDocument.NewPoint \"point\"", "YB.ActiveDocument.NewConstraint \"spring\"",
      "Set d = YB.ActiveDocument : Set p = d.NewPoint(\"point\") : Set p.Body = d.Bodies(1)",
      "YB.ActiveDocument.NewInput", "YB.ActiveDocument.NewOutput", "YB.ActiveDocument.StartHere",
      "YB.ActiveDocument.Join", "YB.ActiveDocument.Split", "YB.ActiveDocument.Collide",
      "YB.ActiveDocument.MoveToFront", "YB.ActiveDocument.EraseMeterValues",
      "YB.ActiveDocument.EraseTrack",
      // Values a dialog would refuse or a run must judge, written through the script's cells and
      // settings: the range rule and the run's checks meet them on this road too.
      "Set b = YB.ActiveDocument.Bodies(1) : b.Mass.Value = 1E300",
      "Set b = YB.ActiveDocument.Bodies(1) : b.Mass.Formula = \"1 + time\"",
      "Set b = YB.ActiveDocument.Bodies(1) : b.Width.Value = 1E-30",
      "Set b = YB.ActiveDocument.Bodies(1) : b.VX.Value = 1E20",
      "Set c = YB.ActiveDocument.Constraints(1) : c.Length.Value = 0",
      "Set c = YB.ActiveDocument.Constraints(1) : c.K.Value = -1E6",
      "Set c = YB.ActiveDocument.Constraints(1) : c.Exponent = -2",
      "YB.ActiveDocument.SimulationMode = \"accurate\"",
      "Set d = YB.ActiveDocument : d.AutoAnimationStep = False : d.AnimationStep = 0.002",
      "Print \"monkey\"", "OPEN"};
  std::string script = hands.Pick(scripts);
  if (script == "OPEN") script = "YB.Open \"" + hands.Home().Sample(hands.Pick(Samples())) + "\"";
  if (!hands.Send(script)) return "script not sent, too many senders waiting: " + script;
  if (script.ends_with("PlayerMode = True")) hands.SetPlayerMode(true);
  if (script.ends_with("PlayerMode = False")) hands.SetPlayerMode(false);
  return "send script: " + script;
}

std::string Quit(Hands& hands) {
  hands.Me().Control("q");
  return "Ctrl+q";
}

// --- Answers to the window in front -----------------------------------------------------------

// The window in front as the action finds it; it may have gone since the action was chosen.
bool InFront(Hands& hands, Box& place) {
  place = hands.Front().place;
  return !place.Empty();
}

std::string AnswerKey(Hands& hands) {
  static const std::vector<std::string> keys{"Return", "Escape", "Return", "Escape",
                                             "Tab",    "space",  "n",      "y"};
  const std::string& key = hands.Pick(keys);
  hands.Me().Key(key);
  return "key " + key;
}

// Where dialogs keep their buttons: along the bottom or down the right.
std::string ClickButton(Hands& hands) {
  Box place;
  if (!InFront(hands, place)) return "nothing in front any more";
  int x = place.Right() - hands.Uniform(15, 90);
  int y = place.Bottom() - hands.Uniform(8, 30);
  if (hands.Chance(0.4)) y = place.y + hands.Uniform(25, 80);
  x = std::clamp(x, place.x + 2, place.Right() - 2);
  y = std::clamp(y, place.y + 2, place.Bottom() - 2);
  hands.Me().Click(x, y);
  return "click " + At(x, y) + " where buttons stand";
}

std::string ClickInside(Hands& hands) {
  Box place;
  if (!InFront(hands, place)) return "nothing in front any more";
  const auto [x, y] = Inside(hands, place);
  hands.Me().Click(x, y);
  return "click " + At(x, y) + " inside";
}

// Just outside the window, on whatever stands under it.
std::string ClickBeside(Hands& hands) {
  Box place;
  if (!InFront(hands, place)) return "nothing in front any more";
  const int gap = hands.Uniform(4, 40);
  int x = place.x + hands.Uniform(0, std::max(0, place.width - 1));
  int y = place.y + hands.Uniform(0, std::max(0, place.height - 1));
  switch (hands.Uniform(0, 3)) {
    case 0:
      x = place.x - gap;
      break;
    case 1:
      x = place.Right() + gap;
      break;
    case 2:
      y = place.y - gap;
      break;
    default:
      y = place.Bottom() + gap;
      break;
  }
  x = std::clamp(x, 0, kScreenWidth - 1);
  y = std::clamp(y, 0, kScreenHeight - 1);
  hands.Me().Click(x, y);
  return "click " + At(x, y) + " beside it";
}

std::string TypeInto(Hands& hands) {
  const std::string word = Word(hands);
  hands.Type(word);
  return "type \"" + word + "\"";
}

}  // namespace

const std::vector<std::string>& Samples() {
  static const std::vector<std::string> samples{"cam-follower.yb",         "charges-in-orbit.yb",
                                                "double-pendulum.yb",      "four-bar-linkage.yb",
                                                "gear-train-and-rack.yb",  "pendulum.yb",
                                                "projectile-with-drag.yb", "pulley.yb",
                                                "slider-crank.yb",         "spring-and-pin.yb"};
  return samples;
}

const std::vector<Action>& ActionTable() {
  static const std::vector<Action> table{
      {"menu item", 24, false, &MenuItem},
      {"menu row", 4, false, &MenuRow},
      {"click in the world", 14, false, &ViewClick},
      {"double-click in the world", 4, false, &ViewDoubleClick},
      {"shift-click in the world", 3, false, &ViewShiftClick},
      {"drag in the world", 10, false, &ViewDrag},
      {"click on the furniture", 3, false, &FurnitureClick},
      {"chord", 12, false, &Chord},
      {"key", 5, false, &PlainKey},
      {"typing", 4, false, &TypeText},
      {"open a sample", 3, false, &OpenSample},
      {"script", 8, false, &SendScript},
      {"quit", 1, false, &Quit},
      // A dialog in front takes most steps: the actions above mostly knock on a modal one.
      {"answer by key", 24, true, &AnswerKey},
      {"click a button", 16, true, &ClickButton},
      {"click inside", 8, true, &ClickInside},
      {"click beside", 8, true, &ClickBeside},
      {"type into", 6, true, &TypeInto},
      {"script over it", 8, true, &SendScript},
  };
  return table;
}

}  // namespace monkey
