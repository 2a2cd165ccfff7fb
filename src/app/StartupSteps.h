#pragma once

class QWindow;

// The time and the processor time each step of the start took, written to the debug log: a start
// that is slow only now and then is told apart by its step from that start's log alone.
class StartupSteps
{
public:
    // The beginning of the count: the first thing the program does.
    static void begin();
    // Steps are written from here on; without it they cost nothing and say nothing.
    static void enable();
    // Writes "start-up: <step> after N ms, CPU M ms", both counted from the beginning; the
    // processor time is the whole program's.
    static void reached(const char* step);
    // Writes the step "window mapped" when the window is first on the screen.
    static void reachedWhenMapped(QWindow* window);
};
