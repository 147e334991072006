// The process entry: hands the whole run to the main routine, which ends it with its status.
#include "app/avvio/avvio.hpp"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    vrk::avvio::principale(std::vector<std::string>(argv, argv + argc));
}
