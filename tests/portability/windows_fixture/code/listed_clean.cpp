// Once on the list, clean now: the list must shrink.
int Answer() { return 42; }
