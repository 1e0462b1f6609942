#pragma once
// The observer pattern of the game: a subject with an ordered, non-owning list of observers,
// told synchronously inside the operation that changed something.
#include <algorithm>
#include <vector>

namespace tov {

template <typename T>
class Observer {
public:
    virtual ~Observer() = default;
    virtual void update(const T* value) = 0;
};

template <typename T>
class Observable {
public:
    virtual ~Observable() = default;  // drops the list; observers are not told

    // Appends o; no duplicate check. Observers that may end before their subject detach.
    void attach(Observer<T>* o) { observers_.push_back(o); }
    // Removes o (every time it was attached); never from inside a notification.
    void detach(Observer<T>* o) { observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end()); }

    void notify(const T* value) {
        for (Observer<T>* o : observers_) o->update(value);
    }

private:
    std::vector<Observer<T>*> observers_;
};

}  // namespace tov
