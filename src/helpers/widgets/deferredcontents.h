#pragma once

// A window created at start-up whose contents (its window description, its
// editors and tool bars) are built when they are first needed: at its first
// show, or when code reaches for one of its widgets. The window object itself
// exists from its creation; only the building of its children waits, so that
// the start does not pay for windows the user has not opened yet.
//
// The window overrides setVisible to call ensureContents() before it shows,
// and holds its widgets as DeferredWidget members, which build the contents
// when they are read.
class DeferredContents
{
public:
    virtual ~DeferredContents() = default;

    // Builds the contents unless they are built already.
    void ensureContents()
    {
        if (m_built)
            return;
        // Set first: the building reaches its own widgets through their members.
        m_built = true;
        buildContents();
    }

protected:
    virtual void buildContents() = 0;

private:
    bool m_built = false;
};

// A widget of such a window, read like a pointer to it: reading it builds the
// window's contents first, so that it is never read unbuilt.
template <typename T> class DeferredWidget
{
public:
    explicit DeferredWidget(DeferredContents* owner) : m_owner(owner) {}
    DeferredWidget(const DeferredWidget&) = delete;
    DeferredWidget& operator=(const DeferredWidget&) = delete;

    // Set by the building.
    DeferredWidget& operator=(T* widget)
    {
        m_widget = widget;
        return *this;
    }

    T* get() const
    {
        m_owner->ensureContents();
        return m_widget;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    operator T*() const { return get(); }

private:
    DeferredContents* m_owner;
    T* m_widget = nullptr;
};
