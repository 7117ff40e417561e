// A Qt program that hands its command line and environment to Qt as they
// come: where the planted plugin is taken, so the test's plant is known to
// be one Qt would load.
#include <QGuiApplication>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    return 0;
}
