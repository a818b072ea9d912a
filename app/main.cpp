// Entry point shared by every edition; the build gives each its title.
#include <cstdio>

#ifndef VELKOR_EDITION_TITLE
#define VELKOR_EDITION_TITLE "Orvalenzia A"
#endif

int main()
{
    std::printf("%s\n", VELKOR_EDITION_TITLE);
    return 0;
}
