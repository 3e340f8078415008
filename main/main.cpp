#include "app/ui/windowed_app.h"

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return quorvane::startWindowedApp(argc, argv, arguments, std::nullopt);
}
