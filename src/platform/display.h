#pragma once
// Something that shows the in-memory screen to a person: a window, for now.
// The screen tells it when the graphics mode is entered and left; the event
// pump asks it to present the screen at most once per display frame.

namespace ifs {

class Screen;

class Display {
 public:
  virtual ~Display() = default;
  // Whether a real display can be used (the adapter detection asks this).
  virtual bool Available() = 0;
  // The 800 x 600 mode was set: show the window. False when it cannot.
  virtual bool EnterGraphics() = 0;
  // Back to the text mode: the window goes away.
  virtual void LeaveGraphics() = 0;
};

}  // namespace ifs
