// The module object of the Example add-on: a calm starfield whose one setting, the number of
// stars, lives in the module's archive, so saverhost keeps it between runs.
#pragma once

#include <saverhost/Module.h>

class Example : public BlanketModule {
public:
    static constexpr int32 kDefaultStars = 120;
    static constexpr int32 kMaxStars = 2000;

    // Reads "stars" from the archive; a missing or out-of-range value gives the default.
    explicit Example(BMessage* archive);
    ~Example() override;

    // The base's fields, then "stars".
    status_t Archive(BMessage* archive, bool deep) const override;
    Saver* StartSaving(BView* view, bool preview) override;
    Config* StartConfig(BView* view) override;

    int32 Stars() const { return fStars; }

private:
    int32 fStars;
};
