// TOLVANIK: the player database editor's entry point.
int main() { return 0; }
