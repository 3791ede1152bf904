#ifndef RAVLIN_RUNTIME_SERVICES_H_
#define RAVLIN_RUNTIME_SERVICES_H_

// The services that the program's own logic works through: the host's files and names,
// the text files under their numbers, and the console dialogue's screen.

namespace ravlin {

class Host;
class TextFiles;
class Display;

struct Services {
  Host& host;
  TextFiles& files;
  Display& display;
};

}  // namespace ravlin

#endif  // RAVLIN_RUNTIME_SERVICES_H_
