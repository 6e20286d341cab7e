#ifndef __CCX_PLUGIN_LISTENER_H__
#define __CCX_PLUGIN_LISTENER_H__

#include <set>

namespace cocos2d
{
namespace plugin
{

class PluginListenerLink;

// A protocol that points to a listener; told when the listener goes. Main thread.
class PluginListenerHolder
{
public:
    virtual void listenerGone(PluginListenerLink* listener) = 0;

protected:
    virtual ~PluginListenerHolder() {}
};

// Base of every listener interface: a listener that is destroyed detaches itself from every
// protocol still pointing to it, so no protocol ever calls a listener that is gone.
class PluginListenerLink
{
public:
    virtual ~PluginListenerLink() { detachFromHolders(); }

    void attachHolder(PluginListenerHolder* holder)
    {
        if (m_holders.insert(holder).second && m_holders.size() == 1)
        {
            attachmentChanged(true);
        }
    }
    void detachHolder(PluginListenerHolder* holder)
    {
        if (m_holders.erase(holder) != 0 && m_holders.empty())
        {
            attachmentChanged(false);
        }
    }
    bool isAttached() const { return !m_holders.empty(); }

protected:
    PluginListenerLink() {}

    // Told when the first protocol starts pointing to this listener and when the last one stops.
    virtual void attachmentChanged(bool attached) {}

    // Makes every protocol pointing to this listener forget it.
    void detachFromHolders()
    {
        std::set<PluginListenerHolder*> holders;
        holders.swap(m_holders);
        for (PluginListenerHolder* holder : holders)
        {
            holder->listenerGone(this);
        }
        if (!holders.empty())
        {
            attachmentChanged(false);
        }
    }

private:
    PluginListenerLink(const PluginListenerLink&) = delete;
    PluginListenerLink& operator=(const PluginListenerLink&) = delete;
    std::set<PluginListenerHolder*> m_holders;
};

// Holds one listener of type L for a protocol: keeps the link both ways.
template <class L> class PluginListenerSlot : public PluginListenerHolder
{
public:
    PluginListenerSlot() : m_listener(nullptr) {}
    ~PluginListenerSlot() override { set(nullptr); }

    void set(L* listener)
    {
        if (listener == m_listener)
        {
            return;
        }
        if (m_listener)
        {
            m_listener->detachHolder(this);
        }
        m_listener = listener;
        if (m_listener)
        {
            m_listener->attachHolder(this);
        }
    }
    L* get() const { return m_listener; }

    void listenerGone(PluginListenerLink* listener) override
    {
        if (static_cast<PluginListenerLink*>(m_listener) == listener)
        {
            m_listener = nullptr;
        }
    }

private:
    L* m_listener;
};

} // namespace plugin
} // namespace cocos2d

#endif
