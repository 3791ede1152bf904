#ifndef RAVLIN_RUNTIME_SERVICES_H_
#define RAVLIN_RUNTIME_SERVICES_H_

// The services that the program's own logic works through: the host's files and names,
// the text files under their numbers, the console's screen and its keyboard.

namespace ravlin {

class Display;
class Host;
class Keyboard;
class TextFiles;

struct Services {
  Host& host;
  TextFiles& files;
  Display& display;
  Keyboard& keyboard;
};

}  // namespace ravlin

#endif  // RAVLIN_RUNTIME_SERVICES_H_
