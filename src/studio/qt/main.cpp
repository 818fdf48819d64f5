#include <exception>

#include "core/Logger.h"
#include "studio/qt/StudioMain.h"

int main(int argc, char** argv) {
    int code = 1;
    try {
        code = runStudio(argc, argv);
    } catch (const std::exception& error) {
        // Only a studio built without its pictures gets here.
        ostrel::log << ostrel::ERROR << "Ostrel Studio could not start: " << error.what() << std::endl;
    }
    endStudio(code);
}
