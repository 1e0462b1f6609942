#pragma once
// The observer pattern of the game: a subject with an ordered, non-owning list of observers,
// told synchronously inside the operation that changed something.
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

    // Appends o; no duplicate check and no detach: subject and observers die together.
    void attach(Observer<T>* o) { observers_.push_back(o); }

    void notify(const T* value) {
        for (Observer<T>* o : observers_) o->update(value);
    }

private:
    std::vector<Observer<T>*> observers_;
};

}  // namespace tov
